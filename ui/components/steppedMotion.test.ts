import { describe, expect, it } from "vitest";
import type { MotionNeed, MotionState } from "./motion";
import { heldTrack, linearTrack, SteppedMotion, trackAt, type Pose } from "./steppedMotion";
import { breathTrack } from "./PetFigure";
import { pulseTrack } from "./useStepped";

const move = (values: readonly number[]): Pose => ({ transform: `y${Math.round(values[0] * 1000) / 1000}`, opacity: "" });

describe("stepped tracks", () => {
  it("steps straight lines between keyframes on the grid, as CSS steps() on each stretch", () => {
    // 1 s up by 10 in 4 steps, 3 s back in 12 (the CSS keyframes' poses at every 250 ms).
    const track = linearTrack(4000, 250, [{ at: 0, values: [0] }, { at: 0.25, values: [10] }, { at: 1, values: [0] }], move);
    const cases: [number, string][] = [
      [0, "y0"],
      [249, "y0"],
      [250, "y2.5"],
      [999, "y7.5"],
      [1000, "y10"],
      [1250, "y9.167"],
      [3999, "y0.833"],
    ];
    for (const [t, transform] of cases) expect(track.pose(t).transform, `at ${t} ms`).toBe(transform);
    expect(track.next(0)).toBe(250);
    expect(track.next(3999)).toBe(4000);
  });

  it("holds each keyframe until the next and waits for the next change, across the loop's end", () => {
    expect(breathTrack.pose(0).transform).toBe("");
    expect(breathTrack.pose(849).transform).toBe("");
    expect(breathTrack.pose(850).transform).toContain("-0.75px");
    expect(breathTrack.pose(1275).transform).toContain("-1.5px");
    expect(breathTrack.pose(2124).transform).toContain("-1.5px");
    expect(breathTrack.pose(2125).transform).toContain("-0.75px");
    expect(breathTrack.pose(2975).transform).toBe("");
    // Four changes a loop, and the rest pose runs on into the next loop without a wake.
    expect(trackAt(breathTrack, 0).wait).toBe(850);
    expect(trackAt(breathTrack, 3000).wait).toBe(400 + 850);
  });

});

function fakeDeps(initial: MotionState) {
  let now = 0;
  const state: Record<MotionNeed, MotionState> = { present: initial, front: initial };
  const timers = new Map<number, { at: number; fn: () => void }>();
  let nextId = 1;
  let listener: () => void = () => {};
  return {
    deps: {
      now: () => now,
      setTimeout: (fn: () => void, ms: number) => (timers.set(nextId, { at: now + ms, fn }), nextId++),
      clearTimeout: (id: unknown) => void timers.delete(id as number),
      state: (need: MotionNeed) => state[need],
      onState: (fn: () => void) => (listener = fn),
    },
    timers,
    /** Runs the due timers up to `ms` from now, in order. */
    advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const due = [...timers.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn();
      }
      now = end;
    },
    /** Sets the state of one need, or of both. */
    set(next: MotionState, need?: MotionNeed) {
      if (need) state[need] = next;
      else state.present = state.front = next;
      listener();
    },
  };
}

describe("SteppedMotion", () => {
  const track = heldTrack(1000, [{ at: 0, pose: { transform: "a", opacity: "" } }, { at: 0.5, pose: { transform: "b", opacity: "0.5" } }]);

  it("writes a pose only when it changes, wakes once per change and clears the element when stopped", () => {
    const f = fakeDeps("on");
    const motion = new SteppedMotion(f.deps);
    const writes: string[] = [];
    const target = {
      style: {
        set transform(v: string) {
          writes.push(v);
        },
        get transform() {
          return writes.at(-1) ?? "";
        },
        opacity: "",
      },
    };
    const stop = motion.play([{ target, track }]);
    f.advance(2000);
    expect(writes).toEqual(["a", "b", "a", "b"]);
    expect(f.timers.size).toBe(1);
    stop();
    expect(writes.at(-1)).toBe("");
    expect(f.timers.size).toBe(0);
  });

  it("freezes while paused and resumes where it stopped; rests when motion is reduced", () => {
    const f = fakeDeps("on");
    const motion = new SteppedMotion(f.deps);
    const target = { style: { transform: "", opacity: "" } };
    motion.play([{ target, track }]);
    f.advance(600);
    expect(target.style.transform).toBe("b");
    f.set("paused");
    expect(f.timers.size).toBe(0);
    f.advance(10_000);
    f.set("on");
    f.advance(300);
    expect(target.style.transform).toBe("b");
    f.advance(200);
    expect(target.style.transform).toBe("a");
    f.set("reduced");
    f.advance(600);
    expect(target.style.transform).toBe("a");
    expect(f.timers.size).toBe(0);
  });

  it("rests on the first pose while nobody looks and starts the loop again at the next input", () => {
    const f = fakeDeps("on");
    const motion = new SteppedMotion(f.deps);
    const target = { style: { transform: "", opacity: "" } };
    motion.play([{ target, track }]);
    f.advance(600);
    expect(target.style.transform).toBe("b");
    f.set("resting");
    expect(target.style.transform).toBe("a");
    expect(target.style.opacity).toBe("");
    expect(f.timers.size).toBe(0);
    f.advance(10_250);
    f.set("on");
    // The loop starts again: its first pose for half a loop, then the next.
    expect(target.style.transform).toBe("a");
    f.advance(499);
    expect(target.style.transform).toBe("a");
    f.advance(2);
    expect(target.style.transform).toBe("b");
  });

  it("moves each movement by its own need", () => {
    const f = fakeDeps("on");
    const motion = new SteppedMotion(f.deps);
    const pet = { style: { transform: "", opacity: "" } };
    const scene = { style: { transform: "", opacity: "" } };
    motion.play([{ target: pet, track }], "present");
    motion.play([{ target: scene, track }], "front");
    f.advance(600);
    // Another program in front: the scene rests, the pet goes on breathing.
    f.set("resting", "front");
    expect(scene.style.transform).toBe("a");
    f.advance(500);
    expect(pet.style.transform).toBe("a");
    f.advance(500);
    expect(pet.style.transform).toBe("b");
    expect(scene.style.transform).toBe("a");
    expect(f.timers.size).toBe(1);
  });
});

describe("decoration tracks", () => {
  it("pulse: the old steps(8) keyframes, dimming to 0.35 in 100 ms steps", () => {
    const cases: [number, string][] = [[0, "1"], [99, "1"], [100, "0.9188"], [800, "0.35"], [1500, "0.9188"], [1600, "1"]];
    for (const [t, opacity] of cases) expect(pulseTrack.pose(t % 1600).opacity, `at ${t} ms`).toBe(opacity);
  });

});
