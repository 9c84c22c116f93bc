/**
 * The small looping decorations (the running task's pulsing dot, the weather's floating icon) as
 * stepped movements of shared motion (steppedMotion.ts): a CSS animation would run on every
 * display frame while the window shows it, a stepped one wakes only when its pose changes, and
 * rests like every movement while nobody is there to see it.
 */

import { useEffect, useRef } from "react";
import type { MotionNeed } from "./motion";
import { linearTrack, steppedMotion, type Track } from "./steppedMotion";

const num = (v: number) => String(Math.round(v * 10000) / 10000);

/** The pulse: 1.6 s, dimming to 0.35 at the middle, in eight still steps each way (100 ms). */
export const pulseTrack: Track = linearTrack(
  1600,
  100,
  [
    { at: 0, values: [1] },
    { at: 0.5, values: [0.35] },
    { at: 1, values: [1] },
  ],
  ([opacity]) => ({ transform: "", opacity: num(opacity) }),
);

/** A ref for the element that moves along `track` while `on` and `need` hold (see motion.ts). */
export function useStepped<T extends HTMLElement>(track: Track, on = true, need: MotionNeed = "front") {
  const ref = useRef<T>(null);
  useEffect(() => {
    const target = ref.current;
    if (!on || !target) return;
    return steppedMotion.play([{ target, track }], need);
  }, [track, on, need]);
  return ref;
}
