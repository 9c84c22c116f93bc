import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AFTER_PAINT_LIMIT_MS, afterPaintWhenIdle } from "./afterPaint";

function fakeWindow({ hidden = false, idle = true } = {}) {
  const frames: (() => void)[] = [];
  const idles: (() => void)[] = [];
  const win = {
    requestAnimationFrame: (fn: () => void) => frames.push(fn),
    requestIdleCallback: idle ? (fn: () => void) => idles.push(fn) : undefined,
    document: { visibilityState: hidden ? "hidden" : "visible" },
  };
  return { frames, idles, win };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("afterPaintWhenIdle", () => {
  it("runs in the idle time after the next frame, once", () => {
    const { frames, idles, win } = fakeWindow();
    const fn = vi.fn();
    afterPaintWhenIdle(fn, win);
    expect(idles).toHaveLength(0);
    frames[0]();
    expect(fn).not.toHaveBeenCalled();
    idles[0]();
    expect(fn).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(AFTER_PAINT_LIMIT_MS);
    expect(fn).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a hidden window waits for idle time only", { hidden: true }, (w: ReturnType<typeof fakeWindow>) => w.idles[0]()],
    ["without idle callbacks, the task after the frame", { idle: false }, (w: ReturnType<typeof fakeWindow>) => { w.frames[0](); vi.advanceTimersByTime(0); }],
    ["no frame and no idle time: the time limit", {}, () => vi.advanceTimersByTime(AFTER_PAINT_LIMIT_MS)],
  ] as const)("%s", (_, options, drive) => {
    const w = fakeWindow(options);
    const fn = vi.fn();
    afterPaintWhenIdle(fn, w.win);
    drive(w);
    expect(fn).toHaveBeenCalledTimes(1);
  });
});
