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
  let present = true;
  let onVisibility = () => {};
  let onPresence = () => {};
  const clock = new Clock({
    now: () => Date.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
    hidden: () => hidden,
    onVisibility: (listener) => (onVisibility = listener),
    present: () => present,
    onPresence: (listener) => (onPresence = listener),
  });
  const setHidden = (value: boolean) => {
    hidden = value;
    onVisibility();
  };
  const setPresent = (value: boolean) => {
    present = value;
    onPresence();
  };
  return { clock, setHidden, setPresent };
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

describe("clock units", () => {
  it("wakes once a minute when nothing shows seconds, and every second while something does", () => {
    const { clock } = fakeClock(90_000);
    const minutes: number[] = [];
    const seconds: number[] = [];
    clock.onDraw((now) => minutes.push(now), "minute");
    vi.advanceTimersByTime(150_000);
    expect(minutes).toEqual([120_000, 180_000, 240_000]);
    const stop = clock.onDraw((now) => seconds.push(now));
    vi.advanceTimersByTime(2_000);
    expect(seconds).toEqual([241_000, 242_000]);
    stop();
    vi.advanceTimersByTime(58_000);
    expect(minutes).toEqual([120_000, 180_000, 240_000, 241_000, 242_000, 300_000]);
  });

  it("redraws seconds once a minute while nobody is there, catches up at once on return; work keeps its unit", () => {
    const { clock, setPresent } = fakeClock(0);
    const drawn: number[] = [];
    const worked: number[] = [];
    clock.onDraw((now) => drawn.push(now));
    clock.onWork((now) => worked.push(now), "minute");
    vi.advanceTimersByTime(1_000);
    setPresent(false);
    vi.advanceTimersByTime(119_500);
    expect(drawn).toEqual([1_000, 60_000, 120_000]);
    expect(vi.getTimerCount()).toBe(1);
    setPresent(true);
    expect(drawn).toEqual([1_000, 60_000, 120_000, 120_500]);
    vi.advanceTimersByTime(500);
    expect(drawn.at(-1)).toBe(121_000);
    expect(worked).toEqual([1_000, 60_000, 120_000, 120_500, 121_000]);
  });

  // The computer slept past a tick: the window's first event on waking may be the one that
  // changes the unit, before the overdue timer has run.
  it.each<[string, (c: ReturnType<typeof fakeClock>) => void]>([
    ["nobody is there", ({ setPresent }) => setPresent(false)],
    ["the window is hidden", ({ setHidden }) => setHidden(true)],
  ])("hears an overdue tick at once when %s, not at the next minute", (_, change) => {
    const faked = fakeClock(0);
    const worked: number[] = [];
    faked.clock.onDraw(() => {});
    faked.clock.onWork((now) => worked.push(now), "minute");
    vi.setSystemTime(9 * 3_600_000 + 10_000);
    change(faked);
    expect(worked).toEqual([9 * 3_600_000 + 10_000]);
    vi.advanceTimersByTime(50_000);
    expect(worked).toEqual([9 * 3_600_000 + 10_000, 9 * 3_600_000 + 60_000]);
  });

  it("sets no timer while the window is hidden and only views listen", () => {
    const { clock, setHidden } = fakeClock(0);
    clock.onDraw(() => {});
    setHidden(true);
    expect(vi.getTimerCount()).toBe(0);
    setHidden(false);
    expect(vi.getTimerCount()).toBe(1);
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
