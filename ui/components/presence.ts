/**
 * Whether someone is at the computer, and whether this window is the one in front: the one
 * source the page's motion and clocks follow (motion.ts, clock.ts). Inside the desktop host the
 * host tells: the session's idle time, the input our windows see and which of our windows has
 * the focus, as the bridge operation "presence" at the start and the event "presence" at every
 * change. Where no host tells (a browser, serve mode), the page judges alone from the input it
 * sees itself and from its focus.
 */

/** No input for this long counts as away. */
export const AWAY_AFTER_MS = 60_000;

export interface PresenceState {
  /** Input within the last minute, and the screen not locked. */
  present: boolean;
  /** This window has the focus. */
  front: boolean;
}

/** What the host says: {present, front: the label of our window in front, or null}. */
export interface HostPresence {
  present: boolean;
  front: string | null;
}

export function readHostPresence(value: unknown): HostPresence | null {
  if (typeof value !== "object" || value === null) return null;
  const { present, front } = value as { present?: unknown; front?: unknown };
  if (typeof present !== "boolean") return null;
  return { present, front: typeof front === "string" ? front : null };
}

let current: PresenceState = { present: true, front: true };
const listeners = new Set<() => void>();

export function presenceState(): PresenceState {
  return current;
}

/** Calls `listener` after every change; returns the unsubscribe function. */
export function onPresenceChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function setPresence(next: PresenceState): void {
  if (next.present === current.present && next.front === current.front) return;
  current = next;
  for (const listener of [...listeners]) listener();
}

/** What `installPresence` needs of a window; tests pass fakes. */
export interface PresenceWindow {
  addEventListener(type: string, listener: () => void, options?: AddEventListenerOptions): void;
  removeEventListener(type: string, listener: () => void, options?: EventListenerOptions): void;
  document: { hasFocus(): boolean };
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
}

/** The host's side: its answer at the start and its event; null where no host tells. */
export interface PresenceHost {
  label: string;
  ask(): Promise<unknown>;
  on(handler: (payload: unknown) => void): () => void;
}

const INPUT_EVENTS = ["pointermove", "pointerdown", "keydown", "wheel", "touchstart"] as const;

/**
 * Follows the presence from now on: judged from this window's own input and focus until the host
 * answers (if it ever does), then as the host tells. Returns the stop function.
 */
export function installPresence(win: PresenceWindow, host: PresenceHost | null, now: () => number = Date.now): () => void {
  let lastInput = now();
  let timer: unknown = null;
  let hostTells = false;
  const local = { present: true, front: win.document.hasFocus() };

  const arm = () => {
    if (timer !== null) return;
    timer = win.setTimeout(() => {
      timer = null;
      const quiet = now() - lastInput;
      if (quiet >= AWAY_AFTER_MS) {
        local.present = false;
        if (!hostTells) setPresence({ ...local });
      } else {
        arm();
      }
    }, Math.max(1, lastInput + AWAY_AFTER_MS - now()));
  };
  const onInput = () => {
    lastInput = now();
    if (!local.present) {
      local.present = true;
      if (!hostTells) setPresence({ ...local });
    }
    arm();
  };
  const onFocus = () => {
    local.front = win.document.hasFocus();
    if (!hostTells) setPresence({ ...local });
  };
  const listen = { capture: true, passive: true };
  const stopLocal = () => {
    for (const type of INPUT_EVENTS) win.removeEventListener(type, onInput, listen);
    win.removeEventListener("focus", onFocus);
    win.removeEventListener("blur", onFocus);
    if (timer !== null) win.clearTimeout(timer);
    timer = null;
  };
  for (const type of INPUT_EVENTS) win.addEventListener(type, onInput, listen);
  win.addEventListener("focus", onFocus);
  win.addEventListener("blur", onFocus);
  setPresence({ ...local });
  arm();

  let stopHost = () => {};
  let stopped = false;
  if (host) {
    const apply = (value: unknown) => {
      const told = readHostPresence(value);
      if (!told || stopped) return;
      if (!hostTells) {
        // The host sees this window's input too: the page's own watch is no longer needed.
        hostTells = true;
        stopLocal();
      }
      setPresence({ present: told.present, front: told.front === host.label });
    };
    stopHost = host.on(apply);
    host.ask().then(apply, () => {});
  }
  return () => {
    stopped = true;
    stopLocal();
    stopHost();
  };
}
