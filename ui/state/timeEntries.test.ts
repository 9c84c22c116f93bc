import { describe, expect, it } from "vitest";
import type { Task } from "./document";
import { ENTRY_TEXTS, dayEntries, entriesByDay, entryProblem, placeEntry, splitEntry, withDayEntries, withTimerStretch, type DayEntry } from "./timeEntries";

const DAY = new Date(2026, 2, 5).getTime();
const at = (h: number, m = 0) => DAY + (h * 60 + m) * 60_000;
const KEY = "2026-03-05";

const e = (id: string, taskId: string, from: number, to: number): DayEntry => ({ id, taskId, start: from, end: to, source: "timer" });
const span = (list: DayEntry[]) => list.map((x) => `${x.id}:${x.taskId}:${(x.start - DAY) / 60_000}-${(x.end - DAY) / 60_000}`);

function task(id: string, entries: DayEntry[] = [], spentMin = 0): Task {
  return {
    id, projectId: null, groupId: null, title: id, note: "", status: "todo", priority: 2, isTop3: false, planDate: KEY,
    estimateMin: null, spentMin, postponeCount: 0, createdAt: 0, updatedAt: 0, doneAt: null, subtasks: [],
    entries: entries.map(({ taskId: _, ...x }) => x),
  };
}

describe("placeEntry: the entry placed wins the time it covers", () => {
  // A 9:00–10:00, B 10:00–11:00, C 11:00–12:00 (minutes from midnight in the results).
  const day = [e("a", "A", at(9), at(10)), e("b", "B", at(10), at(11)), e("c", "C", at(11), at(12))];
  let n = 0;
  const newId = () => `n${++n}`;
  it.each([
    ["in a gap, nothing is cut", e("x", "X", at(12), at(13)), ["a:A:540-600", "b:B:600-660", "c:C:660-720", "x:X:720-780"]],
    ["over the end of one and the start of the next", e("x", "X", at(9, 30), at(10, 30)), ["a:A:540-570", "x:X:570-630", "b:B:630-660", "c:C:660-720"]],
    ["over one whole: it goes", e("x", "X", at(10), at(11)), ["a:A:540-600", "x:X:600-660", "c:C:660-720"]],
    ["inside one: it is split around", e("x", "X", at(10, 15), at(10, 45)), ["a:A:540-600", "b:B:600-615", "x:X:615-645", "n1:B:645-660", "c:C:660-720"]],
    ["an entry moved over its neighbour: its old span is taken out first", e("a", "A", at(9, 30), at(10, 30)), ["a:A:570-630", "b:B:630-660", "c:C:660-720"]],
    ["touching ends do not count as overlap", e("x", "X", at(8), at(9)), ["x:X:480-540", "a:A:540-600", "b:B:600-660", "c:C:660-720"]],
  ])("%s", (_, entry, expected) => {
    n = 0;
    expect(span(placeEntry(day, entry, newId))).toEqual(expected);
  });
});

describe("splitEntry", () => {
  const one = e("a", "A", at(9), at(10));
  it.each([
    ["inside", at(9, 20), ["a:A:540-560", "n:A:560-600"]],
    ["at the start", at(9), null],
    ["at the end", at(10), null],
    ["outside", at(11), null],
  ])("%s", (_, cut, expected) => {
    const parts = splitEntry(one, cut, () => "n");
    expect(parts && span(parts)).toEqual(expected);
  });
});

describe("withTimerStretch", () => {
  it.each([
    ["a first stretch", [], at(9), at(9, 30), ["e1:540-570"]],
    ["under 30 seconds is not kept", [], at(9), at(9) + 29_000, null],
    ["banked and kept running: the stretch lengthens the entry it continues", [e("a", "A", at(9), at(9, 30))], at(9, 30), at(10), ["a:540-600"]],
    ["even by a few seconds", [e("a", "A", at(9), at(9, 30))], at(9, 30), at(9, 30) + 6_000, ["a:540-570.1"]],
    ["after a pause: an entry of its own", [e("a", "A", at(9), at(9, 30))], at(9, 40), at(10), ["a:540-570", "e1:580-600"]],
  ])("%s", (_, entries, from, to, expected) => {
    const kept = withTimerStretch(task("A", entries), from, to, () => "e1");
    expect(kept && kept.map((x) => `${x.id}:${(x.start - DAY) / 60_000}-${(x.end - DAY) / 60_000}`)).toEqual(expected);
  });
});

describe("withDayEntries", () => {
  it("moves the minutes that changed hands into each task and leaves other days alone", () => {
    const yesterday = e("y", "A", at(-15), at(-14));
    const tasks = [task("A", [yesterday, e("a", "A", at(9), at(10))], 120), task("B", [e("b", "B", at(10), at(11))], 60), task("C", [], 5)];
    const before = dayEntries(tasks, KEY);
    expect(span(before)).toEqual(["a:A:540-600", "b:B:600-660"]);
    // A is moved to 9:30–10:30 and handed to C.
    const after = placeEntry(before, { ...before[0], taskId: "C", start: at(9, 30), end: at(10, 30) }, () => "n");
    const r = withDayEntries(tasks, KEY, before, after, 777);
    const [a, b, c] = r.tasks;
    expect(a).toMatchObject({ spentMin: 60, updatedAt: 777 });
    expect(a.entries!.map((x) => x.id)).toEqual(["y"]);
    expect(b).toMatchObject({ spentMin: 30, updatedAt: 777 });
    expect(c.spentMin).toBe(65);
    expect(span(dayEntries(r.tasks, KEY))).toEqual(["a:C:570-630", "b:B:630-660"]);
    expect(r.changed.map((t) => t.id)).toEqual(["A", "B", "C"]);
  });

  it("hands on to the new task list an index of the days that matches one made afresh", () => {
    const tasks = [task("A", [e("y", "A", at(-15), at(-14)), e("a", "A", at(9), at(10))]), task("B", [e("b", "B", at(10), at(11))])];
    const before = dayEntries(tasks, KEY);
    const r = withDayEntries(tasks, KEY, before, placeEntry(before, e("x", "B", at(9, 30), at(10, 30)), () => "n"), 1);
    const fresh = entriesByDay([...r.tasks]);
    expect(entriesByDay(r.tasks)).not.toBe(fresh);
    expect(entriesByDay(r.tasks)).toEqual(fresh);
    expect(r.tasks.find((t) => t.id === "A")!.entries!.map((x) => x.id)).toEqual(["y", "a"]);
  });

  it("never takes a task below zero minutes and keeps untouched tasks as they were", () => {
    const tasks = [task("A", [e("a", "A", at(9), at(10))], 10), task("Z")];
    const r = withDayEntries(tasks, KEY, dayEntries(tasks, KEY), [], 1);
    expect(r.tasks[0]).toMatchObject({ spentMin: 0, entries: [] });
    expect(r.tasks[1]).toBe(tasks[1]);
  });
});

describe("entryProblem", () => {
  const now = at(15);
  it.each([
    ["a fine draft", { taskId: "A", start: at(9), end: at(10) }, null, null],
    ["no task", { taskId: "", start: at(9), end: at(10) }, null, ENTRY_TEXTS.noTask],
    ["end before start", { taskId: "A", start: at(10), end: at(9) }, null, ENTRY_TEXTS.endBeforeStart],
    ["end at start", { taskId: "A", start: at(10), end: at(10) }, null, ENTRY_TEXTS.endBeforeStart],
    ["another day", { taskId: "A", start: at(-2), end: at(1) }, null, ENTRY_TEXTS.otherDay],
    ["past now", { taskId: "A", start: at(14), end: at(16) }, null, ENTRY_TEXTS.future],
    ["into the running stretch", { taskId: "A", start: at(12), end: at(14) }, { taskId: "B", startedAt: at(13) }, ENTRY_TEXTS.running],
    ["up to where the timer started", { taskId: "A", start: at(12), end: at(13) }, { taskId: "B", startedAt: at(13) }, null],
  ])("%s", (_, draft, running, expected) => {
    expect(entryProblem(draft, KEY, now, running)).toBe(expected);
  });
});
