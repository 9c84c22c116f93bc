import { describe, expect, it } from "vitest";
import { allOrNone, categoriesInUse, monthDay, projectFigures, projectSections, toggledGroups, unfiledTasks } from "./projectRules";
import { NOW, doc, group, project, task } from "./testTasks";

const at = (month: number, day: number, h = 12) => new Date(2026, month - 1, day, h).getTime();

describe("project figures", () => {
  it("counts per project in stored order, with this week's done tasks (Monday to Sunday)", () => {
    const state = doc({
      projects: [project("p2"), project("p1"), project("empty")],
      tasks: [
        task("a", { projectId: "p1", status: "done", doneAt: at(3, 2, 0) }), // Monday 00:00, this week
        task("b", { projectId: "p1", status: "done", doneAt: at(3, 1, 23) }), // the Sunday before
        task("c", { projectId: "p1", status: "done", doneAt: at(3, 8, 23) }), // this Sunday
        task("d", { projectId: "p1", status: "doing", spentMin: 30.5 }),
        task("e", { projectId: "p1", status: "postponed", spentMin: 10 }),
        task("f", { projectId: "p2", status: "todo", doneAt: null }),
        task("g", { projectId: null, status: "done", doneAt: at(3, 5) }),
      ],
    });
    const rows = projectFigures(state, NOW).map(({ project: p, ...r }) => [p.id, r]);
    expect(rows).toEqual([
      ["p2", { total: 1, done: 0, doing: 0, postponed: 0, spentMin: 0, weekDone: 0, percent: 0 }],
      ["p1", { total: 5, done: 3, doing: 1, postponed: 1, spentMin: 40.5, weekDone: 2, percent: 60 }],
      ["empty", { total: 0, done: 0, doing: 0, postponed: 0, spentMin: 0, weekDone: 0, percent: 0 }],
    ]);
  });
});

describe("a project card's task list", () => {
  const groups = [group("g1", 0, "信息化"), group("g2", 1, "宣传"), group("g3", 2, "党务")];

  it("one section per carried category in the project's order, then 未选分类; not done first", () => {
    const p = project("p", ["g2", "g1"]);
    const tasks = [
      task("done-g1", { projectId: "p", groupId: "g1", status: "done" }),
      task("g1", { projectId: "p", groupId: "g1" }),
      task("none", { projectId: "p" }),
      task("stale", { projectId: "p", groupId: "g3" }), // a category the project no longer carries
    ];
    const state = doc({ groups, projects: [p], tasks });
    expect(projectSections(state, p, tasks).map((s) => [s.name, s.tasks.map((t) => t.id)])).toEqual([
      ["信息化", ["g1", "done-g1"]],
      ["未选分类", ["none", "stale"]],
    ]);
  });

  it("a task without a category goes under the project's only category", () => {
    const p = project("p", ["g3"]);
    const tasks = [task("a", { projectId: "p" }), task("b", { projectId: "p", groupId: "g1" })];
    const state = doc({ groups, projects: [p], tasks });
    expect(projectSections(state, p, tasks).map((s) => [s.name, s.color, s.tasks.map((t) => t.id)])).toEqual([
      ["党务", "#6ea6bf", ["a"]],
      ["未选分类", "#a9b79c", ["b"]],
    ]);
  });

  it("dates show as MM-DD, an empty date as nothing", () => {
    expect(monthDay("2026-03-05")).toBe("03-05");
    expect(monthDay("")).toBe("");
  });
});

describe("categories and unfiled tasks", () => {
  it("lists categories by order with how many projects carry each", () => {
    const state = doc({ groups: [group("b", 3), group("a", 1)], projects: [project("p", ["a", "b"]), project("q", ["b"])] });
    expect(categoriesInUse(state).map((c) => [c.group.id, c.projects])).toEqual([["a", 1], ["b", 2]]);
  });

  it("shows the first twelve tasks without a project and counts them all", () => {
    const tasks = [task("in", { projectId: "p" }), task("orphan", { projectId: "gone" }), ...Array.from({ length: 13 }, (_, i) => task(`u${i}`))];
    const r = unfiledTasks(doc({ projects: [project("p")], tasks }));
    expect(r.count).toBe(14);
    expect(r.shown.map((t) => t.id)).toEqual(["orphan", ...Array.from({ length: 11 }, (_, i) => `u${i}`)]);
  });

  it("toggles a category and chooses all or none", () => {
    expect(toggledGroups(["a", "b"], "a")).toEqual(["b"]);
    expect(toggledGroups(["b"], "a")).toEqual(["b", "a"]);
    const groups = [group("y", 1), group("x", 0)];
    expect(allOrNone(["y"], groups)).toEqual({ label: "全部带入", next: ["x", "y"] });
    expect(allOrNone(["y", "x"], groups)).toEqual({ label: "全不选", next: [] });
  });
});
