/** How the windows that show the document choose their view and stay in step. */

import type { AppState } from "./document";
import { MIRROR_KEY, type Persistence } from "./persistence";
import type { WindowKind } from "./windowKind";
export { windowKind, type WindowKind } from "./windowKind";
export const CARD_POLL_MS = 2500;

/**
 * The document title of each window. The pet's and the card's are the titles the host finds those
 * windows by where a browser shows them (the Windows program's Edge windows).
 */
export function windowTitle(kind: WindowKind): string {
  return kind === "pet" ? "zi" : kind === "card" ? "禾苗 · 桌面卡片" : "禾苗桌面助手";
}

/**
 * Reloads the document when another window changes the mirror, or clears the whole storage.
 * Returns the function that stops listening.
 */
export function followMirror(
  target: Pick<Window, "addEventListener" | "removeEventListener">,
  persistence: Pick<Persistence, "loadState">,
  apply: (state: AppState) => void,
): () => void {
  const onStorage = (e: StorageEvent): void => {
    if (e.key === MIRROR_KEY || e.key === null) apply(persistence.loadState());
  };
  target.addEventListener("storage", onStorage);
  return () => target.removeEventListener("storage", onStorage);
}

/** The card's poll: every 2500 ms, reload when the database text changed. */
export function pollDatabase(
  persistence: Pick<Persistence, "refreshDb" | "loadState">,
  apply: (state: AppState) => void,
  every = CARD_POLL_MS,
  timers: { setInterval: typeof setInterval; clearInterval: typeof clearInterval } = globalThis,
): () => void {
  let busy = false;
  const id = timers.setInterval(() => {
    if (busy) return;
    busy = true;
    persistence
      .refreshDb()
      .then((changed) => {
        if (changed) apply(persistence.loadState());
      })
      .finally(() => {
        busy = false;
      });
  }, every);
  return () => timers.clearInterval(id);
}
