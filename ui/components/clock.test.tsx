// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Clock } from "./clock";
import { useClockValue } from "./useClock";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => vi.useRealTimers());

/** A clock on fake timers whose window can be hidden and shown. */
function fakeClock(startMs: number) {
  vi.useFakeTimers();
  vi.setSystemTime(startMs);
  let hidden = false;
  let onVisibility = () => {};
  const clock = new Clock({
    now: () => Date.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
    hidden: () => hidden,
    onVisibility: (listener) => (onVisibility = listener),
  });
  const setHidden = (value: boolean) => {
    hidden = value;
    onVisibility();
  };
  return { clock, setHidden };
}

describe("shared clock", () => {
  it("ticks on whole seconds and stops its timer when nobody listens", () => {
    const { clock } = fakeClock(10_400);
    const seen: number[] = [];
    const stop = clock.onDraw((now) => seen.push(now));
    vi.advanceTimersByTime(2_700);
    expect(seen).toEqual([11_000, 12_000, 13_000]);
    expect(clock.now()).toBe(13_000);
    stop();
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(500);
    expect(clock.now()).toBe(13_600);
  });

  it("keeps work ticking while the window is hidden, draws nothing then, and catches up when shown", () => {
    const { clock, setHidden } = fakeClock(0);
    const drawn: number[] = [];
    const worked: number[] = [];
    clock.onDraw((now) => drawn.push(now));
    clock.onWork((now) => worked.push(now));
    vi.advanceTimersByTime(1_000);
    setHidden(true);
    vi.advanceTimersByTime(3_000);
    expect(drawn).toEqual([1_000]);
    expect(worked).toEqual([1_000, 2_000, 3_000, 4_000]);
    vi.advanceTimersByTime(400);
    setHidden(false);
    expect(drawn).toEqual([1_000, 4_400]);
    vi.advanceTimersByTime(600);
    expect(drawn).toEqual([1_000, 4_400, 5_000]);
  });
});

describe("useClockValue", () => {
  it("re-renders a component only when the value it shows changes", async () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 2, 5, 9, 59, 58));
    const shown: string[] = [];
    function Minutes() {
      const text = useClockValue((now) => `${new Date(now).getHours()}:${new Date(now).getMinutes()}`);
      shown.push(text);
      return <span>{text}</span>;
    }
    const host = document.createElement("div");
    const root = createRoot(host);
    await act(async () => root.render(<Minutes />));
    for (let second = 0; second < 65; second++) await act(async () => void vi.advanceTimersByTime(1_000));
    expect(shown).toEqual(["9:59", "10:0", "10:1"]);
    expect(host.textContent).toBe("10:1");
    act(() => root.unmount());
  });
});
