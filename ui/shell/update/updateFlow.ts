/** The update card's steps against the host: each one dispatches what happened. */

import { errorText } from "../../state/bridge";
import type { Host } from "../../state/host";
import { UPDATE_TEXTS, type CheckResult, type ProgressPayload, type UpdateAction } from "./updateRules";

export type UpdateHost = Pick<Host, "present" | "update" | "on">;
type Dispatch = (a: UpdateAction) => void;

export const PROGRESS_EVENT = "update-progress";

/** The check result's fields the card uses; null when there is none (no host). */
export function asCheckResult(v: unknown): CheckResult | null {
  if (typeof v !== "object" || v === null) return null;
  const r = v as Record<string, unknown>;
  const str = (x: unknown) => (typeof x === "string" ? x : "");
  return {
    has: r.has === true,
    version: str(r.version),
    size: typeof r.size === "number" ? r.size : undefined,
    notes: str(r.notes),
    force: r.force === true,
    url: str(r.url),
    sha256: str(r.sha256),
    signature: str(r.signature),
    managed: r.managed === true,
  };
}

export async function checkForUpdate(h: UpdateHost, dispatch: Dispatch, quiet: boolean): Promise<void> {
  dispatch({ type: "checkStart", quiet });
  try {
    const result = asCheckResult(await h.update("update_check", { channel: null }));
    dispatch({ type: "checked", result, quiet });
  } catch (e) {
    dispatch({ type: "checkFailed", error: errorText(e), quiet });
  }
}

/**
 * When the card opens: the running version, a quiet check, and the progress listener.
 * Returns the function that stops listening.
 */
export function openUpdateCard(h: UpdateHost, dispatch: Dispatch): () => void {
  const off = h.on(PROGRESS_EVENT, (payload) => {
    dispatch({ type: "progress", payload: (typeof payload === "object" && payload !== null ? payload : {}) as ProgressPayload });
  });
  void h
    .update<string>("update_current")
    .then((v) => dispatch({ type: "current", version: typeof v === "string" ? v : "" }))
    .catch(() => dispatch({ type: "current", version: "" }));
  void checkForUpdate(h, dispatch, true);
  return off;
}

export async function downloadUpdate(h: UpdateHost, dispatch: Dispatch, result: CheckResult): Promise<void> {
  dispatch({ type: "downloadStart" });
  if (!h.present) {
    dispatch({ type: "downloadFailed", error: UPDATE_TEXTS.desktopOnly });
    return;
  }
  try {
    const path = await h.update<string>("update_download", {
      url: result.url ?? "",
      sha256: result.sha256 ?? "",
      version: result.version,
      signature: result.signature ?? "",
    });
    dispatch({ type: "downloaded", path: String(path ?? "") });
  } catch (e) {
    dispatch({ type: "downloadFailed", error: errorText(e) });
  }
}

/** What the card needs to wait for the restarted host; tests pass fakes. */
export interface RestartWatch {
  /** Runs `fn` once, `ms` from now. */
  later: (fn: () => void, ms: number) => void;
  /** Loads the page again, from the new program. */
  reload: () => void;
}

/** How often the card asks whether the host is back after an install. */
export const RESTART_POLL_MS = 1000;

const windowWatch = (): RestartWatch => ({
  later: (fn, ms) => void setTimeout(fn, ms),
  reload: () => window.location.reload(),
});

/**
 * After an install the host quits, and the installer starts the new program. In serve mode this
 * page outlives them both: it asks the host for its version every RESTART_POLL_MS, and once the
 * new program answers (after the old one stopped answering, or with another version) it loads
 * itself again. In the desktop program the page goes with the old program's window.
 */
export function reloadWhenHostIsBack(h: UpdateHost, before: string, watch: RestartWatch): void {
  let away = false;
  const look = () => {
    h.update<string>("update_current").then(
      (version) => {
        if (away || (typeof version === "string" && version !== before)) watch.reload();
        else watch.later(look, RESTART_POLL_MS);
      },
      () => {
        away = true;
        watch.later(look, RESTART_POLL_MS);
      },
    );
  };
  watch.later(look, RESTART_POLL_MS);
}

/**
 * Installs the package; the pending save goes to the host first, since the host then quits.
 * `current` is the running version; the page reloads once the new program answers.
 */
export async function installUpdate(
  h: UpdateHost,
  dispatch: Dispatch,
  path: string,
  flush: () => Promise<void>,
  current = "",
  watch: RestartWatch = windowWatch(),
): Promise<void> {
  dispatch({ type: "installStart" });
  if (!h.present) {
    dispatch({ type: "installFailed", error: UPDATE_TEXTS.desktopOnly });
    return;
  }
  try {
    await flush();
    await h.update("update_install", { path });
  } catch (e) {
    dispatch({ type: "installFailed", error: errorText(e) });
    return;
  }
  reloadWhenHostIsBack(h, current, watch);
}
