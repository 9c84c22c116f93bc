// @vitest-environment jsdom
import { act, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useDueReminders } from "../companion/useDueReminders";
import { Store } from "../state/store";
import { RecordsCard } from "../work/entries/RecordsCard";
import { TaskMarks } from "../work/TaskMarks";
import { useRepeatingTasks } from "../work/useRepeatingTasks";
import { doc, task, TODAY } from "../work/testTasks";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => vi.useRealTimers());

const state = doc({ tasks: [task("a", { due: { date: TODAY, time: "17:00" } })] });

function Repeating() {
  useRepeatingTasks(new Store({ initial: state }), state.tasks);
  return null;
}

function DueReminders() {
  useDueReminders({ tasks: state.tasks, voices: () => false, onRing: () => {} });
  return null;
}

// Views that show minutes, and work due at whole minutes, must not keep the window's clock waking
// every second.
describe("views and work of minutes", () => {
  it.each<[string, () => ReactElement]>([
    ["a task's due badge", () => <TaskMarks task={state.tasks[0]} />],
    ["the day's records", () => <RecordsCard state={state} ops={new Store({ initial: state }).ops} day={TODAY} counted={[]} />],
  ])("%s wakes the clock only at whole minutes", async (_, view) => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 2, 5, 9, 59, 58, 500));
    const root = createRoot(document.createElement("div"));
    await act(async () => root.render(view()));
    for (let wake = 0; wake < 2; wake++) {
      await act(async () => void vi.advanceTimersToNextTimer());
      expect(new Date(Date.now()).getSeconds()).toBe(0);
    }
    act(() => root.unmount());
  });

  // These set timers of their own besides the clock's: the clock's is the one armed for less
  // than a second.
  it.each<[string, () => ReactElement]>([
    ["the repeating tasks' day", () => <Repeating />],
    ["the due reminders", () => <DueReminders />],
  ])("%s arms the clock for the next whole minute", async (_, view) => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 2, 5, 9, 59, 30, 500));
    const delays: number[] = [];
    const setTimer = globalThis.setTimeout;
    const spy = vi.spyOn(globalThis, "setTimeout").mockImplementation(((fn: () => void, ms?: number) => {
      delays.push(ms ?? 0);
      return setTimer(fn, ms);
    }) as typeof setTimeout);
    const root = createRoot(document.createElement("div"));
    await act(async () => root.render(view()));
    spy.mockRestore();
    expect(delays).toContain(29_500);
    expect(delays.filter((ms) => ms > 0 && ms < 1_000)).toEqual([]);
    act(() => root.unmount());
  });
});
