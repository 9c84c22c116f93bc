/** The weather icon's float as a stepped movement: 4 s, up 4 px at the middle, ease-in-out. */

import { linearTrack, type Track } from "../../components/steppedMotion";

/** CSS's ease-in-out, cubic-bezier(.42, 0, .58, 1): the progress at `t` (0…1) of a stretch. */
export function easeInOut(t: number): number {
  const curve = (s: number, a: number, b: number) => 3 * a * s * (1 - s) ** 2 + 3 * b * s * s * (1 - s) + s ** 3;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 30; i++) {
    const mid = (lo + hi) / 2;
    if (curve(mid, 0.42, 0.58) < t) lo = mid;
    else hi = mid;
  }
  return curve((lo + hi) / 2, 0, 1);
}

const HALF_STEPS = 8;
const keys = Array.from({ length: 2 * HALF_STEPS + 1 }, (_, i) => {
  const half = i <= HALF_STEPS ? i / HALF_STEPS : (2 * HALF_STEPS - i) / HALF_STEPS;
  return { at: i / (2 * HALF_STEPS), values: [-4 * easeInOut(half)] };
});

/** Poses on a 125 ms grid between the curve's points every 250 ms (within 0.05 px of it). */
export const floatTrack: Track = linearTrack(4000, 125, keys, ([y]) => ({
  transform: `translateY(${Math.round(y * 1000) / 1000}px)`,
  opacity: "",
}));
