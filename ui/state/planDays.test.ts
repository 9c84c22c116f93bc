import { beforeEach, describe, expect, it } from "vitest";
import { dayText } from "./dayText";
import { createDefaultState, normalizeState, type Task } from "./document";
import { currentPlanDay, postponeDays, takeUpDays, tasksOfDay, tasksOfDays } from "./planDays";
import { Store } from "./store";

// Thursday 2026-04-30 comes before the 劳动节 break (5-1 to 5-5); Friday 2026-03-06 before a weekend.
const at = (month: number, day: number, h = 18) => new Date(2026, month - 1, day, h).getTime();
const THU = "2026-03-05";
const FRI = "2026-03-06";
const MON = "2026-03-09";
const TUE = "2026-03-10";
const WED = "2026-03-11";

const days = (planDate: string, postponedTo: string[] = []) => ({ planDate, postponedTo });

describe("postponing goes to the next working day", () => {
  it.each([
    ["on its own Friday", days(FRI), FRI, [MON]],
    ["a second time the same Friday", days(FRI, [MON]), FRI, [MON]],
    ["again on the Monday it went to", days(FRI, [MON]), MON, [MON, TUE]],
    ["on a Saturday worked through", days(FRI, [MON]), "2026-03-07", [MON]],
    ["ahead of its own day", days(WED), MON, ["2026-03-12"]],
    ["a late task, from today", days(THU), WED, ["2026-03-12"]],
    ["before the 劳动节 break", days("2026-04-30"), "2026-04-30", ["2026-05-06"]],
    ["without a date", days(""), FRI, [MON]],
  ])("%s", (_name, t, today, expected) => {
    expect(postponeDays(t, today)).toEqual(expected);
  });

  it.each([
    ["on the day it went to: stays", days(FRI, [MON]), MON, [MON]],
    ["later than that: stays", days(FRI, [MON]), WED, [MON]],
    ["the Friday it was postponed: back on Friday", days(FRI, [MON]), FRI, []],
    ["on the Monday it was postponed again: back on Monday", days(FRI, [MON, TUE]), MON, [MON]],
    ["on the Saturday between: onto the Saturday", days(FRI, [MON]), "2026-03-07", ["2026-03-07"]],
    ["early, ahead of its own day: back on its own day", days(WED, ["2026-03-12"]), MON, []],
  ])("taken up %s", (_name, t, today, expected) => {
    expect(takeUpDays(t, today)).toEqual(expected);
  });
});

describe("a day's plan", () => {
  const task = (id: string, status: Task["status"], planDate: string, postponedTo: string[] = []): Task => ({
    id, title: id, status, planDate, postponedTo, projectId: null, groupId: null, note: "", priority: 2, isTop3: false,
    estimateMin: null, spentMin: 0, postponeCount: postponedTo.length, createdAt: 0, updatedAt: 0, doneAt: null, subtasks: [],
  });
  const tasks = [task("a", "todo", FRI), task("b", "done", FRI, [MON]), task("c", "postponed", FRI, [MON, TUE]), task("d", "todo", MON)];

  it("holds the tasks postponed to it as they are, and lists them as postponed on the days they left", () => {
    const on = (key: string) => tasksOfDay(tasks, key).map((t) => `${t.id}:${t.status}`);
    expect(on(FRI)).toEqual(["a:todo", "b:postponed", "c:postponed"]);
    expect(on(MON)).toEqual(["b:done", "c:postponed", "d:todo"]);
    expect(on(TUE)).toEqual(["c:postponed"]);
    expect(on(WED)).toEqual([]);
    expect(currentPlanDay(tasks[2])).toBe(TUE);
  });

  it("over several days, counts each task once, on the last of its days among them", () => {
    const week = (from: string, to: string) => tasksOfDays(tasks, (k) => k >= from && k <= to).map(({ task: t, day }) => `${t.id}:${day}:${t.status}`);
    expect(week("2026-03-02", "2026-03-08")).toEqual(["a:2026-03-06:todo", "b:2026-03-06:postponed", "c:2026-03-06:postponed"]);
    expect(week(MON, "2026-03-15")).toEqual(["b:2026-03-09:done", "c:2026-03-10:postponed", "d:2026-03-09:todo"]);
  });
});

describe("through the store", () => {
  let now: number;
  let store: Store;
  beforeEach(() => {
    now = at(3, 6, 17);
    store = new Store({ initial: createDefaultState(now), clock: () => now });
  });
  const get = (id: string) => store.state.tasks.find((t) => t.id === id)!;
  const titlesOn = (key: string) => tasksOfDay(store.state.tasks, key).map((t) => `${t.title}${t.status === "postponed" ? "（顺延）" : ""}`);

  it("a task postponed on Friday waits on Monday's plan, keeps its Friday, and is done on Monday", () => {
    const id = store.ops.addTask({ title: "周报", planDate: FRI });
    store.ops.setStatus(id, "postponed");
    store.ops.setStatus(id, "postponed");
    expect(get(id)).toMatchObject({ planDate: FRI, postponeCount: 2, postponedTo: [MON] });
    expect(titlesOn(FRI)).toEqual(["周报（顺延）"]);
    expect(titlesOn("2026-03-07")).toEqual([]);
    expect(titlesOn(MON)).toEqual(["周报（顺延）"]);

    now = at(3, 9, 10);
    store.ops.startTimer(id);
    now = at(3, 9, 11);
    store.ops.setStatus(id, "done");
    expect(get(id)).toMatchObject({ planDate: FRI, postponedTo: [MON], status: "done" });
    expect(titlesOn(MON)).toEqual(["周报"]);
    // Friday's log still tells that it was postponed that day; Monday's that it was done.
    expect(dayText(store.state, FRI)).toMatch(/周报（已顺延）；$/);
    expect(dayText(store.state, MON)).toMatch(/周报（已完成）；$/);
  });

  it("a postponed task taken up again the same day stays on that day", () => {
    const id = store.ops.addTask({ title: "巡检", planDate: FRI });
    store.ops.setStatus(id, "postponed");
    store.ops.startTimer(id);
    expect(get(id)).toMatchObject({ postponedTo: [], status: "doing" });
    expect(titlesOn(MON)).toEqual([]);
  });

  it("key tasks can be picked on the day a task was postponed to", () => {
    const id = store.ops.addTask({ title: "对预算", planDate: FRI });
    store.ops.setStatus(id, "postponed");
    now = at(3, 9, 9);
    store.ops.setTop3(MON, [id]);
    expect(get(id).isTop3).toBe(true);
  });

  it("older documents load without the list, and a damaged list loses only its damaged entries", () => {
    const loaded = normalizeState({ tasks: [{ id: "t", title: "旧" }, { id: "u", title: "坏", postponedTo: [MON, 3, "明天"] }, { id: "v", postponedTo: "x" }] });
    expect(loaded.tasks.map((t) => t.postponedTo)).toEqual([[], [MON], []]);
  });
});
