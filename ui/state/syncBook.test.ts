import { describe, expect, it } from "vitest";
import { createDefaultState, normalizeState } from "./document";
import { Store } from "./store";
import { markKey, markOf, marksOf, normalizeBook, shardOf, syncOf, withMarks } from "./syncBook";

const T0 = new Date(2026, 2, 5, 9).getTime();

describe("the sync book", () => {
  it("marks every record an operation changes, later than its last change, at the end of the outbox", () => {
    let now = T0;
    const store = new Store({ initial: createDefaultState(T0), clock: () => now });
    const a = store.ops.addTask({ title: "A", planDate: "2026-03-05" });
    store.ops.addSubtask(a, "一步");
    const marks = () => marksOf(syncOf(store.state));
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
    const before = syncOf(store.state);
    store.ops.updateSettings({ theme: "dark" });
    expect(syncOf(store.state)).toBe(before);
  });

  it("reads a stored book whole, whatever it holds, and an old document has none", () => {
    expect(normalizeState({ tasks: [] }).sync).toBeUndefined();
    const stored = { account: 7, offset: "x", seq: 3, marks: { zz: { a: { seen: 1, queued: "2", gone: 1 }, b: 5, c: { edited: 4, gone: true } }, yy: 3 } };
    const book = normalizeBook(stored);
    expect([book.account, book.offset, book.seq]).toEqual([null, 0, 3]);
    expect(marksOf(book)).toEqual({ a: { seen: 1 }, c: { edited: 4, gone: true } });
    // Each mark is filed in the shard of its key, whatever shard it was stored in.
    expect(book.marks[shardOf("a")]).toMatchObject({ a: { seen: 1 } });
    expect(markOf(book, "c")).toEqual({ edited: 4, gone: true });
    expect(normalizeBook(null)).toEqual({ account: null, offset: 0, seq: 0, marks: {} });
  });

  it("copies only the shard a changed mark falls in", () => {
    const keys = Array.from({ length: 2000 }, (_, i) => `task:t_${i}`);
    const book = withMarks(normalizeBook(null), keys.map((k) => [k, { edited: 1 }] as const));
    expect(Object.keys(book.marks).length).toBeGreaterThan(200);
    const next = withMarks(book, [["task:t_7", { edited: 2 }], ["task:t_8", undefined]]);
    const changed = Object.keys(next.marks).filter((s) => next.marks[s] !== book.marks[s]);
    expect(changed.sort()).toEqual([...new Set([shardOf("task:t_7"), shardOf("task:t_8")])].sort());
    expect([markOf(next, "task:t_7"), markOf(next, "task:t_8"), markOf(book, "task:t_7")]).toEqual([{ edited: 2 }, undefined, { edited: 1 }]);
  });
});
