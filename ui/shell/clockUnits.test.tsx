// @vitest-environment jsdom
import { act, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Store } from "../state/store";
import { RecordsCard } from "../work/entries/RecordsCard";
import { TaskMarks } from "../work/TaskMarks";
import { doc, task, TODAY } from "../work/testTasks";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => vi.useRealTimers());

const state = doc({ tasks: [task("a", { due: { date: TODAY, time: "17:00" } })] });


// Views that show minutes must not keep the window's clock waking every second.
describe("views that show minutes", () => {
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
});
