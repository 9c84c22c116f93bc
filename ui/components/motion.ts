/**
 * Motion, one rule for every view: a view animates only while its window is shown and the user
 * has not asked the system for reduced motion. `installMotion` keeps the page root's
 * `data-motion` attribute in step ("on", "paused" while the window is hidden, "reduced" when the
 * system asks for less motion); the style sheet (assets/styles.css) pauses or drops every CSS
 * animation accordingly. Animations driven from script ask `motionState()` and follow
 * `onMotionChange`; their timers that are not animations (reminders, clocks) keep running.
 */

export type MotionState = "on" | "paused" | "reduced";

/** What `installMotion` needs of a window. */
export interface MotionWindow {
  document: Pick<Document, "visibilityState" | "addEventListener"> & {
    documentElement: Pick<HTMLElement, "setAttribute">;
  };
  matchMedia?: (query: string) => Pick<MediaQueryList, "matches" | "addEventListener">;
}

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

let current: MotionState = "on";
const listeners = new Set<(state: MotionState) => void>();

export function motionState(): MotionState {
  return current;
}

/** Calls `listener` with every later change; returns the unsubscribe function. */
export function onMotionChange(listener: (state: MotionState) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Follows the window's visibility and the reduced-motion preference from now on. */
export function installMotion(win: MotionWindow): void {
  const reduced = win.matchMedia?.(REDUCED_MOTION);
  const update = () => {
    const next: MotionState = reduced?.matches ? "reduced" : win.document.visibilityState === "hidden" ? "paused" : "on";
    win.document.documentElement.setAttribute("data-motion", next);
    if (next === current) return;
    current = next;
    for (const listener of [...listeners]) listener(next);
  };
  win.document.addEventListener("visibilitychange", update);
  reduced?.addEventListener("change", update);
  update();
}
