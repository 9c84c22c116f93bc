/**
 * Motion, one rule for every view: the program moves while a person is there to see it and rests
 * otherwise. A movement needs either someone at the computer ("present": the pet's breath) or,
 * besides, its window in front ("front": the desk scene and the window's other decorations);
 * without that it rests on its rest pose and starts again from there at the next input. While the
 * window is hidden every movement freezes where it is; when the user asked the system for reduced
 * motion, everything is still. `installMotion` keeps the page root's `data-motion` attribute in
 * step for the "front" movements ("on", "paused", "resting", "reduced"); the style sheet
 * (assets/styles.css) pauses or drops every CSS animation accordingly. Animations driven from
 * script ask `motionState(need)` and follow `onMotionChange`; their timers that are not
 * animations (reminders, clocks) keep running.
 */

import { onPresenceChange, presenceState } from "./presence";

export type MotionState = "on" | "paused" | "resting" | "reduced";
/** What a movement needs besides a shown window: someone present, or its window in front too. */
export type MotionNeed = "present" | "front";

/** What `installMotion` needs of a window. */
export interface MotionWindow {
  document: Pick<Document, "visibilityState" | "addEventListener"> & {
    documentElement: Pick<HTMLElement, "setAttribute">;
  };
  matchMedia?: (query: string) => Pick<MediaQueryList, "matches" | "addEventListener">;
}

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

let reduced = false;
let hidden = false;
const listeners = new Set<() => void>();

export function motionState(need: MotionNeed = "front"): MotionState {
  if (reduced) return "reduced";
  if (hidden) return "paused";
  const presence = presenceState();
  if (!presence.present || (need === "front" && !presence.front)) return "resting";
  return "on";
}

/** Calls `listener` after every change of any need's state; returns the unsubscribe function. */
export function onMotionChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

let stopFollowing: (() => void) | null = null;

/** Follows the window's visibility, the reduced-motion preference and the presence from now on. */
export function installMotion(win: MotionWindow): void {
  const media = win.matchMedia?.(REDUCED_MOTION);
  // What every movement saw before: "on" until a window is followed.
  let shown = "on/on";
  const update = () => {
    reduced = media?.matches ?? false;
    hidden = win.document.visibilityState === "hidden";
    const next = `${motionState("present")}/${motionState("front")}`;
    win.document.documentElement.setAttribute("data-motion", motionState("front"));
    if (next === shown) return;
    shown = next;
    for (const listener of [...listeners]) listener();
  };
  win.document.addEventListener("visibilitychange", update);
  media?.addEventListener("change", update);
  stopFollowing?.();
  stopFollowing = onPresenceChange(update);
  update();
}
