import { beforeEach, describe, expect, it, vi } from "vitest";
import { createDefaultState, type AppState } from "./document";
import type { RecordType } from "./operations";
import { Store, type HistoryEvent } from "./store";
import { markOf, syncOf, withMarks } from "./syncBook";
import { TYPING_PAUSE_MS } from "./history";

const START = new Date(2026, 2, 5, 9, 0).getTime();
const TODAY = "2026-03-05";
const turn = () => Promise.resolve();

let now: number;
let sync: { push: ReturnType<typeof vi.fn>; remove: ReturnType<typeof vi.fn> };
let events: HistoryEvent[];
let store: Store;

function make(initial: AppState = createDefaultState(START), readOnly = false): Store {
  const s = new Store({ initial, readOnly, clock: () => now, sync: sync as never });
  s.onHistory((e) => events.push(e));
  return s;
}

const task = (id: string) => store.state.tasks.find((t) => t.id === id);
const mark = (type: RecordType, id: string) => markOf(syncOf(store.state), `${type}:${id}`);

beforeEach(() => {
  now = START;
  sync = { push: vi.fn(), remove: vi.fn() };
  events = [];
  store = make();
});

describe("undo and redo in the store", () => {
  it("undoes the operations of one action together, and tells the step once its turn is over", async () => {
    const id = store.ops.addTask({ title: "写周报", planDate: TODAY });
    await turn();
    // The editor's save: two operations in one turn.
    store.ops.updateTask(id, { title: "写月报" });
    store.ops.setStatus(id, "done");
    expect(events).toHaveLength(1);
    await turn();
    expect(events[1]).toMatchObject({ kind: "step", step: { ops: ["updateTask", "setStatus"] } });
    store.undo();
    expect(task(id)).toMatchObject({ title: "写周报", status: "todo" });
    expect(store.redo()?.ops).toEqual(["updateTask", "setStatus"]);
    expect(task(id)).toMatchObject({ title: "写月报", status: "done" });
  });

  it("sends an undone delete again as a change newer than the delete, and deletes an undone add", async () => {
    const id = store.ops.addTask({ title: "甲", planDate: TODAY });
    await turn();
    now += 1000;
    store.ops.removeTask(id);
    const deleted = mark("task", id)!;
    expect(deleted.gone).toBe(true);
    now += 1000;
    sync.push.mockClear();
    store.undo();
    expect(task(id)?.title).toBe("甲");
    const restored = mark("task", id)!;
    expect(restored.gone).toBeUndefined();
    expect(restored.edited).toBeGreaterThan(deleted.edited!);
    expect(restored.queued).toBeGreaterThan(deleted.queued!);
    expect(sync.push).toHaveBeenCalledWith("task", task(id));
    store.undo();
    expect(task(id)).toBeUndefined();
    expect(sync.remove).toHaveBeenLastCalledWith("task", id);
    expect(mark("task", id)).toMatchObject({ gone: true });
  });

  it("joins a text typed without pauses into one step, also while the outbox acknowledges", async () => {
    const id = store.ops.addSticky("");
    await turn();
    for (const text of ["买", "买牛", "买牛奶"]) {
      now += 500;
      store.ops.updateSticky(id, { content: text });
      await turn();
      // The outbox's acknowledgement changes only the sync book.
      store.ops.applyCloud({ ...store.state, sync: withMarks(syncOf(store.state), [[`sticky:${id}`, { seen: now }]]) });
    }
    now += TYPING_PAUSE_MS;
    store.ops.updateSticky(id, { content: "买牛奶和面包" });
    store.undo();
    expect(store.state.stickies[0].content).toBe("买牛奶");
    store.undo();
    expect(store.state.stickies[0].content).toBe("");
  });

  it("keeps settings out of the history", async () => {
    const id = store.ops.addTask({ title: "甲", planDate: TODAY });
    await turn();
    store.ops.updateSettings({ theme: "dark" });
    store.undo();
    expect(task(id)).toBeUndefined();
    expect(store.state.settings.theme).toBe("dark");
    expect(store.canUndo).toBe(false);
  });

  it("keeps the history over the cloud's changes and starts afresh on another window's document", async () => {
    const a = store.ops.addTask({ title: "甲", planDate: TODAY });
    const b = store.ops.addTask({ title: "乙", planDate: TODAY });
    await turn();
    store.ops.setStatus(a, "done");
    store.ops.setStatus(b, "done");
    await turn();
    // A pull brings another computer's title of b: that change stays, a goes back.
    store.ops.applyCloud({ ...store.state, tasks: store.state.tasks.map((t) => (t.id === b ? { ...t, title: "乙（改）" } : t)) });
    store.undo();
    expect(task(a)?.status).toBe("todo");
    expect(task(b)).toMatchObject({ status: "done", title: "乙（改）" });

    store.ops.setStatus(a, "doing");
    store.follow(JSON.parse(JSON.stringify(store.state)) as AppState);
    expect(events.at(-1)).toEqual({ kind: "clear" });
    expect(store.undo()).toBeNull();
    expect(task(a)?.status).toBe("doing");
  });

  it("makes a step of its own, with its label, for work run as one", async () => {
    store.ops.saveWeeklyLog("2026-03-02", "我写的");
    store.asStep("重新生成周报", () => store.ops.saveWeeklyLog("2026-03-02", "生成的"));
    await turn();
    expect(events.map((e) => (e.kind === "step" ? e.step.label : e.kind))).toEqual([undefined, "重新生成周报"]);
    store.undo();
    expect(store.state.weeklyLogs["2026-03-02"]).toBe("我写的");
  });

  it("records nothing in a read-only store", () => {
    const card = make(createDefaultState(START), true);
    card.ops.addTask({ title: "甲", planDate: TODAY });
    expect(card.canUndo).toBe(false);
    expect(card.undo()).toBeNull();
  });
});
