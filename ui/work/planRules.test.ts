import { describe, expect, it } from "vitest";
import {
  boardColumns, cardFacts, keyTaskChoices, keyTasks, liveFilter, quickTask, statusCounts, visibleTasks, withKeyTask,
  type ProjectFilter,
} from "./planRules";
import { runningTask, liveSpentMin } from "./timer";
import { NOW, TODAY, doc, project, task } from "./testTasks";

const MIN = 60_000;

describe("scope and project filter", () => {
  const state = doc({
    projects: [project("p1"), project("p2", [], { archived: true })],
    tasks: [
      task("a", { projectId: "p1" }),
      task("b"),
      task("c", { projectId: "p1", planDate: "2026-03-04" }),
      task("d", { planDate: "" }),
      task("e", { projectId: "p_gone" }),
      task("f", { projectId: "p2" }),
    ],
  });
  const ids = (scope: "today" | "all", filter: ProjectFilter) => visibleTasks(state, scope, filter, TODAY).map((t) => t.id);

  it.each([
    ["today", { kind: "all" }, ["a", "b", "e", "f"]],
    ["all", { kind: "all" }, ["a", "b", "c", "d", "e", "f"]],
    ["today", { kind: "project", id: "p1" }, ["a"]],
    ["all", { kind: "project", id: "p1" }, ["a", "c"]],
    // a task whose project is gone counts as 未归类; a task with an empty date only under 全部任务
    ["today", { kind: "unfiled" }, ["b", "e"]],
    ["all", { kind: "unfiled" }, ["b", "d", "e"]],
    // an archived or deleted project is no filter any more
    ["today", { kind: "project", id: "p2" }, ["a", "b", "e", "f"]],
  ] as const)("%s with %j", (scope, filter, expected) => {
    expect(ids(scope, filter)).toEqual(expected);
  });

  it("只看今天 holds the work postponed to today, as it stands, and the day it left lists it as postponed", () => {
    const moved = task("m", { planDate: "2026-03-04", postponedTo: [TODAY], postponeCount: 1, status: "doing" });
    const s = doc({ tasks: [moved, task("n", { planDate: "2026-03-04" })] });
    expect(visibleTasks(s, "today", { kind: "all" }, TODAY).map((t) => [t.id, t.status])).toEqual([["m", "doing"]]);
    expect(visibleTasks(s, "today", { kind: "all" }, "2026-03-04").map((t) => [t.id, t.status])).toEqual([["m", "postponed"], ["n", "todo"]]);
    expect(visibleTasks(s, "all", { kind: "all" }, TODAY).map((t) => t.status)).toEqual(["doing", "todo"]);
  });

  it("falls back to 全部 for a filter on a project that is gone", () => {
    expect(liveFilter({ kind: "project", id: "nope" }, state.projects)).toEqual({ kind: "all" });
    expect(liveFilter({ kind: "project", id: "p1" }, state.projects)).toEqual({ kind: "project", id: "p1" });
  });

  it("counts and columns keep list order, whatever the priority", () => {
    const tasks = [task("x", { status: "done", priority: 3 }), task("y", { priority: 1 }), task("z"), task("w", { status: "postponed" }), task("v", { status: "done", priority: 1 })];
    expect(statusCounts(tasks)).toEqual({ todo: 2, doing: 0, done: 2, postponed: 1 });
    expect(boardColumns(tasks).map((c) => [c.label, c.tasks.map((t) => t.id)])).toEqual([
      ["待完成", ["y", "z"]], ["进行中", []], ["已完成", ["x", "v"]], ["已顺延", ["w"]],
    ]);
  });
});

describe("key tasks", () => {
  it("fill three slots in list order; a fourth stays marked but is not shown", () => {
    const tasks = [task("a", { isTop3: true }), task("old", { isTop3: true, planDate: "2026-03-04" }), task("b", { isTop3: true, status: "done" }), task("c", { isTop3: true }), task("d", { isTop3: true })];
    expect(keyTasks(tasks, TODAY).map((t) => t.id)).toEqual(["a", "b", "c"]);
  });

  it("keep the slots for the day's own key tasks before a key task postponed to it", () => {
    const moved = task("moved", { isTop3: true, planDate: "2026-03-04", postponedTo: [TODAY] });
    const tasks = [moved, task("a", { isTop3: true }), task("b", { isTop3: true }), task("c", { isTop3: true })];
    expect(keyTasks(tasks, TODAY).map((t) => t.id)).toEqual(["a", "b", "c"]);
    expect(keyTasks(tasks.slice(0, 2), TODAY).map((t) => t.id)).toEqual(["a", "moved"]);
    expect(keyTaskChoices([{ ...moved, isTop3: false }], TODAY).map((t) => t.id)).toEqual(["moved"]);
  });

  it("offer today's open tasks that are not key tasks, at most eight", () => {
    const tasks = [
      task("k", { isTop3: true }), task("done", { status: "done" }), task("other", { planDate: "2026-03-06" }),
      ...Array.from({ length: 10 }, (_, i) => task(`t${i}`, { status: i % 2 ? "postponed" : "todo" })),
    ];
    expect(keyTaskChoices(tasks, TODAY).map((t) => t.id)).toEqual(["t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"]);
    expect(keyTaskChoices([task("k", { isTop3: true }), task("done", { status: "done" })], TODAY)).toEqual([]);
  });

  it("picking adds to the shown ones, never a fourth", () => {
    const a = task("a"), b = task("b"), c = task("c");
    expect(withKeyTask([a], "b")).toEqual(["a", "b"]);
    expect(withKeyTask([a, b, c], "d")).toEqual(["a", "b", "c"]);
    expect(withKeyTask([a], "a")).toEqual(["a"]);
  });
});

describe("cards and the timer", () => {
  it("shows the live time from half a minute on, the estimate, priority, postponements and steps", () => {
    const t = task("a", {
      spentMin: 12, estimateMin: 30, priority: 1, postponeCount: 3,
      subtasks: [{ id: "s1", title: "一", done: true }, { id: "s2", title: "二", done: false }],
    });
    const running = { taskId: "a", startedAt: NOW - 50 * MIN };
    expect(cardFacts(t, project("p1"), liveSpentMin(t, running, NOW))).toEqual({
      projectName: "p1", projectColor: "#58ad7d", spent: "1 小时 2 分", estimate: "预计 30 分钟", high: true,
      postponed: { text: "顺延3", alert: true }, steps: "1/2 步",
    });
    const plain = cardFacts(task("b", { spentMin: 0.4, postponeCount: 2 }), undefined, 0.4);
    expect(plain).toMatchObject({ projectName: null, spent: null, estimate: null, high: false, postponed: { text: "顺延2", alert: false }, steps: null });
    // The estimate is written as the spent time beside it is.
    expect(cardFacts(task("c", { estimateMin: 120 }), undefined, 0).estimate).toBe("预计 2 小时");
  });

  it("a timer whose task was deleted counts as not running", () => {
    const state = doc({ tasks: [task("a", { spentMin: 5 })], running: { taskId: "gone", startedAt: NOW - MIN } });
    expect(runningTask(state)).toBeNull();
    expect(runningTask({ ...state, running: { taskId: "a", startedAt: NOW - MIN } })?.task.id).toBe("a");
    expect(liveSpentMin(state.tasks[0], { taskId: "a", startedAt: NOW - 3 * MIN }, NOW)).toBe(8);
    expect(liveSpentMin(state.tasks[0], state.running, NOW)).toBe(5);
  });

  it("the quick input files a task under today and the filtered project", () => {
    expect(quickTask("  写周报 ", TODAY, { kind: "project", id: "p1" })).toEqual({ title: "写周报", planDate: TODAY, projectId: "p1" });
    expect(quickTask("写周报", TODAY, { kind: "unfiled" })).toEqual({ title: "写周报", planDate: TODAY, projectId: null });
    expect(quickTask("   ", TODAY, { kind: "all" })).toBeNull();
  });
});
