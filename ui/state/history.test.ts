import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { createDefaultState, type AppState } from "./document";
import {
  EMPTY_HISTORY, HISTORY_LIMIT, TYPING_PAUSE_MS, addStep, continuesTyping, redoStep, typingKey, undoStep,
  type History, type Step,
} from "./history";
import { operations, type OpArgs, type OpName } from "./operations";
import { bookWith } from "./syncBook";

const START = new Date(2026, 2, 5, 9, 0).getTime();
const TODAY = "2026-03-05";

let ids = 0;
/** One operation on a document, as the store runs it. */
function op<N extends OpName>(state: AppState, name: N, ...args: OpArgs<N>): AppState {
  const run = operations[name] as (s: AppState, c: unknown, ...a: unknown[]) => { state: AppState };
  return run(state, { now: START + ids, newId: (prefix: string) => `${prefix}_${++ids}` }, ...args).state;
}

let stepIds = 0;
const step = (before: AppState, after: AppState, ops: OpName[] = ["updateTask"]): Step => ({ id: ++stepIds, before, after, ops, at: START });
const recorded = (...pairs: [AppState, AppState][]): History => pairs.reduce((h, [b, a]) => addStep(h, step(b, a)), EMPTY_HISTORY);

/**
 * The records and settings of a document, keys sorted, without the sync book and the revision;
 * an empty day record or weekly report is the same as none.
 */
function content(state: AppState): string {
  const { sync: _sync, revision: _revision, ...rest } = state;
  const emptyDay = (d: AppState["logs"][string]) => !d.autoSummary && !d.finalSummary && !d.moodNote && !d.clockIn && !d.clockOut && !d.overtimeMin && d.energy == null;
  rest.logs = Object.fromEntries(Object.entries(rest.logs).filter(([, d]) => !emptyDay(d)));
  rest.weeklyLogs = Object.fromEntries(Object.entries(rest.weeklyLogs).filter(([, text]) => text !== ""));
  const sorted = (v: unknown): unknown =>
    Array.isArray(v) ? v.map(sorted) : v && typeof v === "object" ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, sorted((v as Record<string, unknown>)[k])])) : v;
  return JSON.stringify(sorted(rest));
}

function withTasks(): AppState {
  let s = createDefaultState(START);
  for (const title of ["甲", "乙", "丙"]) s = op(s, "addTask", { title, planDate: TODAY });
  return s;
}

describe("the history", () => {
  it("keeps the last fifty steps", () => {
    let h = EMPTY_HISTORY;
    const s = createDefaultState(START);
    for (let i = 0; i < HISTORY_LIMIT + 10; i++) h = addStep(h, step(s, s));
    expect(h.done).toHaveLength(HISTORY_LIMIT);
    expect(h.done[0].id).toBe(h.done[h.done.length - 1].id - HISTORY_LIMIT + 1);
  });

  it("clears what could be redone when a new step comes", () => {
    const a = withTasks();
    const b = op(a, "setStatus", a.tasks[0].id, "done");
    const back = undoStep(recorded([a, b]), b)!;
    expect(back.history.undone).toHaveLength(1);
    expect(addStep(back.history, step(back.state, back.state)).undone).toEqual([]);
  });

  it("brings a deleted task back with its minutes, its place and its running timer, and sends it again", () => {
    let s = withTasks();
    const id = s.tasks[1].id;
    s = op(s, "updateTask", id, { spentMin: 95 });
    s = op(s, "startTimer", id);
    const gone = op(s, "removeTask", id);
    const back = undoStep(recorded([s, gone]), gone)!;
    expect(back.state.tasks).toEqual(s.tasks);
    expect(back.state.tasks[1]).toMatchObject({ id, spentMin: 95 });
    expect(back.state.running).toEqual(s.running);
    expect(back.cloud).toEqual([{ kind: "push", type: "task", record: s.tasks[1] }]);
    // Redo deletes it again, and tells the cloud so.
    const again = redoStep(back.history, back.state)!;
    expect(again.state.tasks.map((t) => t.id)).not.toContain(id);
    expect(again.cloud).toEqual([{ kind: "delete", type: "task", id }]);
  });

  /** A category carried by a project and set on a task. */
  function withCategory(s: AppState): AppState {
    const g = op(op(s, "addGroup", "开发"), "addProject", "官网", "#6ba348");
    return op(op(g, "updateProject", g.projects[0].id, { groupIds: [g.groups[0].id] }), "updateTask", g.tasks[0].id, { groupId: g.groups[0].id });
  }
  const same = (s: AppState) => s;

  it.each<[string, (s: AppState) => AppState, (s: AppState) => AppState, object[]]>([
    ["an added task is deleted", same, (s) => op(s, "addTask", { title: "丁", planDate: TODAY }), [{ kind: "delete", type: "task" }]],
    // Other computers never take the deletion of a day record or a weekly report: it goes back to empty.
    ["a new day record is emptied", same, (s) => op(s, "saveLog", "2026-03-06", { moodNote: "好" }),
      [{ kind: "push", type: "log", record: { date: "2026-03-06", autoSummary: "", finalSummary: "", clockIn: null, clockOut: null, overtimeMin: 0, energy: null, moodNote: "" } }]],
    ["a new weekly report is emptied", same, (s) => op(s, "saveWeeklyLog", "2026-03-02", "周报"), [{ kind: "push", type: "week", record: { key: "2026-03-02", content: "" } }]],
    ["a removed category comes back to its projects and tasks", withCategory, (s) => op(s, "removeGroup", s.groups[0].id),
      [{ kind: "push", type: "group" }, { kind: "push", type: "project" }, { kind: "push", type: "task" }]],
    ["a clock-out is taken back", same, (s) => op(s, "clockOut", TODAY), [{ kind: "push", type: "log" }]],
  ])("undoes every kind of change: %s", (_what, setup, change, effects) => {
    const before = setup(withTasks());
    const after = change(before);
    const back = undoStep(recorded([before, after]), after)!;
    expect(content(back.state)).toBe(content(before));
    expect(back.cloud).toHaveLength(effects.length);
    expect(back.cloud).toEqual(expect.arrayContaining(effects.map((e) => expect.objectContaining(e))));
  });

  it("leaves a record that changed since (a pull) as it is and undoes the rest", () => {
    const a = withTasks();
    const [x, y] = [a.tasks[0].id, a.tasks[1].id];
    const b = op(op(a, "setStatus", x, "done"), "setStatus", y, "done");
    const pulled = { ...b, tasks: b.tasks.map((t) => (t.id === y ? { ...t, title: "别处改了" } : t)) };
    const back = undoStep(recorded([a, b]), pulled)!;
    expect(back.state.tasks.find((t) => t.id === x)?.status).toBe("todo");
    expect(back.state.tasks.find((t) => t.id === y)).toMatchObject({ status: "done", title: "别处改了" });
    expect(back.cloud).toHaveLength(1);
  });

  it("passes over a step that has nothing left to undo", () => {
    const a = withTasks();
    const b = op(a, "setStatus", a.tasks[0].id, "done");
    const c = op(b, "setStatus", a.tasks[1].id, "done");
    // Another computer deleted the second task: its step has nothing left, so the first goes back.
    const pulled = { ...c, tasks: c.tasks.filter((t) => t.id !== a.tasks[1].id) };
    const back = undoStep(recorded([a, b], [b, c]), pulled)!;
    expect(back.state.tasks[0].status).toBe("todo");
    expect(back.history.done).toEqual([]);
    expect(undoStep(EMPTY_HISTORY, a)).toBeNull();
    expect(redoStep(EMPTY_HISTORY, a)).toBeNull();
  });

  it.each([3, 40])("puts %i tasks a reset took away back in their places, between the ones added since", (count) => {
    let s = createDefaultState(START);
    for (let i = 0; i < count; i++) s = op(s, "addTask", { title: `任务${i}`, planDate: TODAY });
    const cleared = op(s, "reset");
    // A pull brings a task of another computer after the reset: it stays, at the end.
    const pulled = op(cleared, "addTask", { title: "别处的", planDate: TODAY });
    const back = undoStep(recorded([s, cleared]), pulled)!;
    expect(back.state.tasks.map((t) => t.title)).toEqual([...s.tasks.map((t) => t.title), "别处的"]);
  });

  it("takes back an import whole: records, logs, reports and settings", () => {
    let s = withTasks();
    s = op(op(s, "saveWeeklyLog", "2026-03-02", "本周"), "saveLog", TODAY, { finalSummary: "今天" });
    s = { ...s, sync: bookWith({ "task:x": { edited: 5, seen: 5 } }) };
    const backup = JSON.stringify({ tasks: [{ id: "t_old", title: "旧的", status: "done", priority: 2 }], settings: { theme: "dark", ownerName: "王姐" } });
    const imported = op(s, "importState", backup);
    const back = undoStep(recorded([s, imported]), imported)!;
    expect(content(back.state)).toBe(content(s));
    // The sync book is not taken back: it goes on from the import's.
    expect(back.state.sync).toBe(imported.sync);
  });
});

describe("typing", () => {
  it.each<[OpName, unknown[], string | undefined]>([
    ["updateSticky", ["st_1", { content: "买" }], "sticky:st_1"],
    ["updateSticky", ["st_1", { pinned: true }], undefined],
    ["saveLog", [TODAY, { finalSummary: "写" }], `log:${TODAY}`],
    ["saveLog", [TODAY, { moodNote: "好" }], `mood:${TODAY}`],
    ["saveLog", [TODAY, { energy: 3 }], undefined],
    ["saveWeeklyLog", ["2026-03-02", "周"], "week:2026-03-02"],
    ["updateTask", ["t_1", { title: "x" }], undefined],
  ])("%s %j types into %s", (name, args, key) => expect(typingKey(name, args)).toBe(key));

  it("joins keystrokes of one text without a long pause, also across the outbox's acknowledgements", () => {
    const s = createDefaultState(START);
    const h = addStep(EMPTY_HISTORY, { ...step(s, s), typing: "sticky:a" });
    const acknowledged = { ...s, sync: bookWith({ "sticky:a": { seen: 1 } }) };
    expect(continuesTyping(h, "sticky:a", acknowledged, START + TYPING_PAUSE_MS - 1)).toBe(true);
    expect(continuesTyping(h, "sticky:a", s, START + TYPING_PAUSE_MS)).toBe(false);
    expect(continuesTyping(h, "sticky:b", s, START + 1)).toBe(false);
    expect(continuesTyping(h, "sticky:a", { ...s, notes: [] }, START + 1)).toBe(false);
  });
});

describe("undo all, redo all", () => {
  type Edit = (s: AppState, pick: number) => AppState;
  const nth = <T,>(list: readonly T[], pick: number): T | undefined => list[pick % Math.max(1, list.length)];
  const EDITS: Edit[] = [
    (s) => op(s, "addTask", { title: "新", planDate: TODAY }),
    (s, p) => { const t = nth(s.tasks, p); return t ? op(s, "removeTask", t.id) : s; },
    (s, p) => { const t = nth(s.tasks, p); return t ? op(s, "setStatus", t.id, (["todo", "doing", "done", "postponed"] as const)[p % 4]) : s; },
    (s, p) => { const t = nth(s.tasks, p); return t ? op(s, "startTimer", t.id) : s; },
    (s, p) => { const t = nth(s.tasks, p); return t ? op(s, "moveTask", t.id, [t.id, ...s.tasks.map((x) => x.id).filter((x) => x !== t.id)]) : s; },
    (s, p) => op(s, "addSticky", `签${p}`),
    (s, p) => { const x = nth(s.stickies, p); return x ? op(s, "removeSticky", x.id) : s; },
    (s, p) => op(s, "saveLog", `2026-03-0${1 + (p % 5)}`, { finalSummary: `日志${p}` }),
    (s, p) => op(s, "saveWeeklyLog", "2026-03-02", `周报${p}`),
    (s, p) => op(s, "addGroup", `分类${p}`),
    (s, p) => { const g = nth(s.groups, p); return g ? op(s, "removeGroup", g.id) : s; },
    (s) => op(s, "reset"),
  ];

  it("undoing every step gives the first document back, redoing every step the last", () => {
    fc.assert(
      fc.property(fc.array(fc.tuple(fc.nat({ max: EDITS.length - 1 }), fc.nat({ max: 9 })), { maxLength: 25 }), (edits) => {
        const first = withTasks();
        let s = first;
        let h = EMPTY_HISTORY;
        for (const [edit, pick] of edits) {
          const next = EDITS[edit](s, pick);
          if (next !== s) h = addStep(h, step(s, next));
          s = next;
        }
        const last = s;
        for (let back = undoStep(h, s); back; back = undoStep(h, s)) [h, s] = [back.history, back.state];
        expect(content(s)).toBe(content(first));
        for (let again = redoStep(h, s); again; again = redoStep(h, s)) [h, s] = [again.history, again.state];
        expect(content(s)).toBe(content(last));
      }),
      { numRuns: 150 },
    );
  });
});
