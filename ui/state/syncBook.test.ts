import { describe, expect, it } from "vitest";
import { createDefaultState, normalizeState } from "./document";
import { Store } from "./store";
import { markKey, normalizeBook, syncOf } from "./syncBook";

const T0 = new Date(2026, 2, 5, 9).getTime();

describe("the sync book", () => {
  it("marks every record an operation changes, later than its last change, at the end of the outbox", () => {
    let now = T0;
    const store = new Store({ initial: createDefaultState(T0), clock: () => now });
    const a = store.ops.addTask({ title: "A", planDate: "2026-03-05" });
    store.ops.addSubtask(a, "一步");
    const marks = () => syncOf(store.state).marks;
    const first = marks()[markKey("task", a)];
    // Two changes in one millisecond still come one after the other.
    expect(first).toEqual({ edited: T0 + 1, queued: 2 });
    store.ops.toggleSubtask(a, store.state.tasks[0].subtasks[0].id);
    store.ops.setTop3("2026-03-05", [a]);
    store.ops.saveLog("2026-03-05", { moodNote: "好" });
    store.ops.saveWeeklyLog("2026-03-02", "周报");
    now += 1000;
    store.ops.removeTask(a);
    expect(marks()).toEqual({
      [markKey("task", a)]: { edited: T0 + 1000, queued: 7, gone: true },
      "log:log_2026-03-05": { edited: T0, queued: 5 },
      "week:week_2026-03-02": { edited: T0, queued: 6 },
    });
    // Settings are not records: nothing is marked.
    const before = marks();
    store.ops.updateSettings({ theme: "dark" });
    expect(marks()).toBe(before);
  });

  it("reads a stored book whole, whatever it holds, and an old document has none", () => {
    expect(normalizeState({ tasks: [] }).sync).toBeUndefined();
    expect(normalizeBook({ account: 7, offset: "x", seq: 3, marks: { a: { seen: 1, queued: "2", gone: 1 }, b: 5, c: { edited: 4, gone: true } } })).toEqual({
      account: null, offset: 0, seq: 3, marks: { a: { seen: 1 }, c: { edited: 4, gone: true } },
    });
    expect(normalizeBook(null)).toEqual({ account: null, offset: 0, seq: 0, marks: {} });
  });
});
