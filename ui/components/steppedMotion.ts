/**
 * Slow looping movements drawn as still steps from one timer. WebKit runs a CSS animation on
 * every display frame (60 a second) even when its value only changes at `steps()`, and on a
 * desktop without a GPU each of those frames costs the page's style pass and a round trip to
 * the host. Here a movement's pose is set in script only when the next step is due, so the page
 * does work only for frames that change what is shown.
 *
 * A movement is a `Track`: a loop (duration, delay before the first loop) and the pose at a
 * given moment of it; `linearTrack` steps straight lines between keyframes on a fixed grid
 * (the same poses as CSS keyframes with `steps()` on each stretch), `heldTrack` holds each
 * keyframe until the next (CSS `step-end`). Poses follow `motionState()` of the movement's need:
 * frozen while the window is hidden, the rest pose while nobody is there to see it or when motion
 * is reduced.
 */

import { motionState, onMotionChange, type MotionNeed, type MotionState } from "./motion";

/** An element's inline transform and opacity; empty strings fall back to the style sheet. */
export interface Pose {
  transform: string;
  opacity: string;
}

export interface Track {
  /** One loop, ms. */
  duration: number;
  /** Before the first loop, ms; the element shows its first pose meanwhile. */
  delay: number;
  /** The pose at `t` ms into a loop. */
  pose: (t: number) => Pose;
  /** The first moment after `t` (ms into a loop, may be `duration`) when the pose may change. */
  next: (t: number) => number;
}

export interface Keyframe {
  /** Where in the loop, 0…1. */
  at: number;
  values: readonly number[];
}

/** Keyframes joined by straight lines, drawn in steps of `step` ms (keyframes lie on the grid). */
export function linearTrack(
  duration: number,
  step: number,
  keys: readonly Keyframe[],
  format: (values: readonly number[]) => Pose,
  delay = 0,
): Track {
  return {
    duration,
    delay,
    pose(t) {
      const at = (Math.floor(t / step + 1e-9) * step) / duration;
      let i = 0;
      while (i < keys.length - 2 && at >= keys[i + 1].at) i++;
      const a = keys[i];
      const b = keys[i + 1];
      const f = b.at > a.at ? Math.min(1, Math.max(0, (at - a.at) / (b.at - a.at))) : 0;
      return format(a.values.map((v, k) => v + (b.values[k] - v) * f));
    },
    next: (t) => (Math.floor(t / step + 1e-9) + 1) * step,
  };
}

/** Poses held from each keyframe's moment (0…1) to the next; the first must be at 0. */
export function heldTrack(duration: number, keys: readonly { at: number; pose: Pose }[], delay = 0): Track {
  const index = (t: number) => {
    let i = 0;
    while (i < keys.length - 1 && t >= keys[i + 1].at * duration - 1e-6) i++;
    return i;
  };
  return {
    duration,
    delay,
    pose: (t) => keys[index(t)].pose,
    next: (t) => {
      const i = index(t);
      if (i + 1 < keys.length) return keys[i + 1].at * duration;
      // The last pose runs on into the next loop when that starts with the same one.
      const same = keys[i].pose.transform === keys[0].pose.transform && keys[i].pose.opacity === keys[0].pose.opacity;
      return same && keys.length > 1 ? duration + keys[1].at * duration : duration;
    },
  };
}

/** Where `track` is `elapsed` ms after its start: the pose and the ms until it may change. */
export function trackAt(track: Track, elapsed: number): { pose: Pose; wait: number } {
  if (elapsed < track.delay) {
    return { pose: track.pose(0), wait: track.delay - elapsed };
  }
  const t = (elapsed - track.delay) % track.duration;
  return { pose: track.pose(t), wait: Math.max(1, track.next(t) - t) };
}

/** What a `SteppedMotion` needs of its surroundings; tests pass fakes. */
export interface SteppedMotionDeps {
  now: () => number;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (id: unknown) => void;
  state: (need: MotionNeed) => MotionState;
  onState: (listener: () => void) => void;
}

/** Somewhere a pose is shown (an element's style in the page). */
export interface PoseTarget {
  style: { transform: string; opacity: string };
}

interface Entry {
  target: PoseTarget;
  track: Track;
  need: MotionNeed;
  start: number;
  state: MotionState;
  /** When a paused movement stopped. */
  pausedAt: number | null;
  shown: Pose | null;
}

/**
 * One timer for all of a window's stepped movements. Each follows the state of its need: frozen
 * where it stopped while the window is hidden (and going on from there when it is shown again, as
 * a paused CSS animation does), on its rest pose while resting or reduced, and from the start of
 * its loop (the pet's first breath) when it moves again after resting.
 */
export class SteppedMotion {
  private readonly entries = new Set<Entry>();
  private timer: unknown = null;

  constructor(private readonly deps: SteppedMotionDeps) {
    deps.onState(() => this.draw());
  }

  /**
   * Moves `target` along `tracks`' loops, which start now and share one clock, while `need`
   * holds. Returns the stop.
   */
  play(targets: readonly { target: PoseTarget; track: Track }[], need: MotionNeed = "front"): () => void {
    const now = this.deps.now();
    const state = this.deps.state(need);
    const added: Entry[] = targets.map(({ target, track }) => ({
      target,
      track,
      need,
      start: now,
      state,
      pausedAt: state === "paused" ? now : null,
      shown: null,
    }));
    for (const entry of added) this.entries.add(entry);
    this.draw();
    return () => {
      for (const entry of added) {
        this.entries.delete(entry);
        show(entry, { transform: "", opacity: "" });
      }
      if (this.entries.size === 0) this.cancel();
    };
  }

  private follow(entry: Entry, state: MotionState, now: number) {
    if (state === entry.state) return;
    if (state === "paused") {
      entry.pausedAt = entry.state === "on" ? now : null;
    } else if (state === "on") {
      // A frozen movement goes on where it stopped; a resting one starts its loop again.
      if (entry.pausedAt !== null) entry.start += now - entry.pausedAt;
      else if (entry.state !== "on") entry.start = now;
      entry.pausedAt = null;
    } else {
      entry.pausedAt = null;
    }
    entry.state = state;
  }

  private draw() {
    this.cancel();
    const now = this.deps.now();
    let wait = Infinity;
    for (const entry of this.entries) {
      this.follow(entry, this.deps.state(entry.need), now);
      if (entry.state === "paused") {
        // Frozen where it is; a movement paused before its first pose shows its rest pose.
        if (!entry.shown) show(entry, entry.track.pose(0));
        continue;
      }
      if (entry.state !== "on") {
        show(entry, entry.track.pose(0));
        continue;
      }
      const at = trackAt(entry.track, now - entry.start);
      show(entry, at.pose);
      wait = Math.min(wait, at.wait);
    }
    // A millisecond late rather than early, so the wake finds the new step.
    if (wait !== Infinity) this.timer = this.deps.setTimeout(() => ((this.timer = null), this.draw()), wait + 1);
  }

  private cancel() {
    if (this.timer === null) return;
    this.deps.clearTimeout(this.timer);
    this.timer = null;
  }
}

function show(entry: Entry, pose: Pose) {
  if (entry.shown && entry.shown.transform === pose.transform && entry.shown.opacity === pose.opacity) return;
  entry.target.style.transform = pose.transform;
  entry.target.style.opacity = pose.opacity;
  entry.shown = pose;
}

/** This window's stepped movements. */
export const steppedMotion = new SteppedMotion({
  now: () => performance.now(),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id as ReturnType<typeof setTimeout>),
  state: motionState,
  onState: (listener) => onMotionChange(listener),
});
