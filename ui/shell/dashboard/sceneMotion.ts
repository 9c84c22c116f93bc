/**
 * The desk scene's movements as stepped tracks. Every step falls on one grid of 125 ms from the
 * scene's start (durations, delays and keyframes are whole multiples of it), so the movements
 * change together in one frame instead of each in frames of its own; the picture and its glow,
 * whose steps are the dearest to draw and move least, step every 500 ms.
 */

import { linearTrack, type Pose, type Track } from "../../components/steppedMotion";

const STEP = 125;
const BREATH_STEP = 500;
const num = (v: number) => String(Math.round(v * 10000) / 10000);

/** The picture breathes: at the middle of its 7 s loop it is 1.8 % larger and 1 px higher. */
export const pictureTrack: Track = linearTrack(
  7000,
  BREATH_STEP,
  [
    { at: 0, values: [1, 0] },
    { at: 0.5, values: [1.018, -1] },
    { at: 1, values: [1, 0] },
  ],
  ([scale, y]) => ({ transform: `scale(${num(scale)}) translateY(${num(y)}px)`, opacity: "" }),
);

/** The screen's glow dims to 0.45 with the breath. */
export const glowTrack: Track = linearTrack(
  7000,
  BREATH_STEP,
  [
    { at: 0, values: [1] },
    { at: 0.5, values: [0.45] },
    { at: 1, values: [1] },
  ],
  ([opacity]) => ({ transform: "", opacity: num(opacity) }),
);

/** A mote rises 70 px in 6 s, appearing over the first 1.25 s and fading out on the way. */
export function moteTrack(delay: number): Track {
  return linearTrack(
    6000,
    STEP,
    [
      { at: 0, values: [0, 0] },
      { at: 1250 / 6000, values: [-14, 0.9] },
      { at: 1, values: [-70, 0] },
    ],
    ([y, opacity]): Pose => ({ transform: `translateY(${num(y)}px)`, opacity: num(opacity) }),
    delay,
  );
}

/** A leaf drifts 46 px left and 70 px down turning 70°, fading in and out; `t1`, `t2` are when
 *  it has faded in and when it starts to fade out, ms into the loop. */
export function leafTrack(duration: number, t1: number, t2: number, delay: number): Track {
  return linearTrack(
    duration,
    STEP,
    [
      { at: 0, values: [0, 0, 0, 0] },
      { at: t1 / duration, values: [-6, 8, -8, 0.85] },
      { at: t2 / duration, values: [-37, 56, -56, 0.6] },
      { at: 1, values: [-46, 70, -70, 0] },
    ],
    ([x, y, turn, opacity]): Pose => ({
      transform: `translate(${num(x)}px, ${num(y)}px) rotate(${num(turn)}deg)`,
      opacity: num(opacity),
    }),
    delay,
  );
}

/** The scene's moving parts, by class name. */
export const sceneTracks: readonly { selector: string; track: Track }[] = [
  { selector: ".scene-picture", track: pictureTrack },
  { selector: ".scene-glow", track: glowTrack },
  { selector: ".scene-mote.m1", track: moteTrack(0) },
  { selector: ".scene-mote.m2", track: moteTrack(2000) },
  { selector: ".scene-mote.m3", track: moteTrack(4000) },
  { selector: ".scene-leaf.l1", track: leafTrack(11000, 1375, 8750, 0) },
  { selector: ".scene-leaf.l2", track: leafTrack(13000, 1500, 10375, 5000) },
];
