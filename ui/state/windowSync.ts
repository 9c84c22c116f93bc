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

/** The card's pace while nobody is at the computer (see `pollDatabase`). */
export const CARD_AWAY_POLL_MS = 60_000;

/** When the card may poll slowly, and who tells when that changes (the page's presence). */
export interface PollPace {
  slow: () => boolean;
  onChange: (listener: () => void) => () => void;
}

/**
 * The card's poll: every 2500 ms, reload when the database text changed. With a `pace`, once a
 * minute while it says slow (nobody is at the computer, so nobody changes the document but the
 * main window, whose changes reach the card through the mirror at once), and at once when it
 * stops saying so.
 */
export function pollDatabase(
  persistence: Pick<Persistence, "refreshDb" | "loadState">,
  apply: (state: AppState) => void,
  every = CARD_POLL_MS,
  timers: { setInterval: typeof setInterval; clearInterval: typeof clearInterval } = globalThis,
  pace?: PollPace,
): () => void {
  let busy = false;
  const poll = () => {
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
  };
  const interval = () => (pace?.slow() ? Math.max(every, CARD_AWAY_POLL_MS) : every);
  let current = interval();
  let id = timers.setInterval(poll, current);
  const stopPace = pace?.onChange(() => {
    const next = interval();
    if (next === current) return;
    if (next < current) poll();
    current = next;
    timers.clearInterval(id);
    id = timers.setInterval(poll, current);
  });
  return () => {
    stopPace?.();
    timers.clearInterval(id);
  };
}
