import { describe, expect, it } from "vitest";
import { Store } from "../state/store";
import { categoryChoice, changeProject, draftOf, newDraft, parseEstimate, saveDraft, type Draft } from "./editorRules";
import { NOW, TODAY, doc, group, project, task } from "./testTasks";

const groups = [group("g3", 2, "党务"), group("g1", 0, "信息化"), group("g2", 1, "宣传")];
const projects = [project("one", ["g2"]), project("two", ["g3", "g1"]), project("bare")];
const names = (c: ReturnType<typeof categoryChoice>) => c.groups.map((g) => g.id);

describe("category select", () => {
  it.each([
    ["no project: every category by order", null, null, ["g1", "g2", "g3"], "未选（归到「其他工作」）", false],
    ["a project: only the ones it carries, by order", "two", null, ["g1", "g3"], "未选（归到「其他工作」）", false],
    ["a project without categories: nothing to choose", "bare", null, [], "先给项目选分类", true],
    ["a stored category the project no longer carries stays visible", "one", "g1", ["g2", "g1"], "未选（归到「其他工作」）", false],
  ] as const)("%s", (_, projectId, groupId, expected, emptyLabel, disabled) => {
    const c = categoryChoice(groups, projects, { projectId, groupId });
    expect(names(c)).toEqual(expected);
    expect(c).toMatchObject({ emptyLabel, disabled });
  });

  it("without any categories and no project the select is disabled", () => {
    expect(categoryChoice([], [], { projectId: null, groupId: null })).toMatchObject({ groups: [], emptyLabel: "先给项目选分类", disabled: true });
  });
});

describe("changing the project", () => {
  const base = newDraft({ planDate: TODAY, status: "todo", projectId: null }, projects);
  it.each([
    ["a chosen category the new project lacks is cleared, then its only one is taken", "g1", "one", "g2"],
    ["a chosen category the new project carries stays", "g3", "two", "g3"],
    ["no category and a project with one: that one", null, "one", "g2"],
    ["no category and a project with two: none", null, "two", null],
    ["a lacking category and a project with two: none", "g2", "two", null],
    ["no project keeps the category", "g2", null, "g2"],
  ] as const)("%s", (_, before, to, after) => {
    expect(changeProject({ ...base, groupId: before }, to, projects)).toMatchObject({ projectId: to, groupId: after });
  });
});

describe("drafts", () => {
  it("a new task starts from the defaults and the project's only category", () => {
    expect(newDraft({ planDate: TODAY, status: "doing", projectId: "one" }, projects)).toEqual({
      title: "", projectId: "one", groupId: "g2", planDate: TODAY, priority: 2, status: "doing", estimate: "", note: "", subtasks: [],
      dueDate: "", dueTime: "", repeat: null, scope: "one",
    });
    expect(newDraft({ planDate: TODAY, status: "todo", projectId: "two" }, projects).groupId).toBeNull();
  });

  it("an existing task fills every field; its steps are a copy", () => {
    const t = task("a", { title: "写方案", estimateMin: 45, priority: 1, subtasks: [{ id: "s", title: "一", done: false }] });
    const d = draftOf(t);
    expect(d).toMatchObject({ title: "写方案", estimate: "45", priority: 1 });
    d.subtasks[0].done = true;
    expect(t.subtasks[0].done).toBe(false);
  });

  it.each([["", null], ["0", 1], ["007", 7], ["90", 90], ["１2a", 2]] as const)("estimate %j → %j", (text, minutes) => {
    expect(parseEstimate(text)).toBe(minutes);
  });
});

describe("saving", () => {
  const make = () => {
    let now = NOW;
    const store = new Store({ initial: doc({ projects, groups, tasks: [task("a", { status: "postponed", postponeCount: 1, doneAt: null })] }), clock: () => (now += 1000) });
    return store;
  };
  const edit = (store: Store, changes: Partial<Draft>) => ({ ...draftOf(store.state.tasks[0]), ...changes });

  it("a blank title saves nothing", () => {
    const store = make();
    const before = store.state;
    expect(saveDraft(store.ops, edit(store, { title: "   ", status: "done" }), before.tasks[0])).toBe(false);
    expect(saveDraft(store.ops, { ...newDraft({ planDate: TODAY, status: "todo", projectId: null }, projects), title: " " }, null)).toBe(false);
    expect(store.state).toBe(before);
  });

  it("an unchanged status is not set again, so a postponed task is not postponed once more", () => {
    const store = make();
    saveDraft(store.ops, edit(store, { title: "  新标题 ", estimate: "0" }), store.state.tasks[0]);
    expect(store.state.tasks[0]).toMatchObject({ title: "新标题", estimateMin: 1, status: "postponed", postponeCount: 1 });
  });

  it("a changed status goes through setStatus after the fields", () => {
    const store = make();
    saveDraft(store.ops, edit(store, { status: "done", projectId: "one", groupId: "g2" }), store.state.tasks[0]);
    expect(store.state.tasks[0]).toMatchObject({ status: "done", projectId: "one", groupId: "g2" });
    expect(store.state.tasks[0].doneAt).toBe(store.state.tasks[0].updatedAt);
  });

  it("a postponed task shows the day it went to; keeping it keeps its own day, a new date plans it anew", () => {
    const store = new Store({ initial: doc({ tasks: [task("a", { status: "postponed", planDate: "2026-03-06", postponedTo: ["2026-03-09"] })] }), clock: () => NOW });
    expect(draftOf(store.state.tasks[0]).planDate).toBe("2026-03-09");
    saveDraft(store.ops, edit(store, { note: "带上报表" }), store.state.tasks[0]);
    expect(store.state.tasks[0]).toMatchObject({ planDate: "2026-03-06", postponedTo: ["2026-03-09"], note: "带上报表" });
    saveDraft(store.ops, edit(store, { planDate: "2026-03-06" }), store.state.tasks[0]);
    expect(store.state.tasks[0]).toMatchObject({ planDate: "2026-03-06", postponedTo: [] });
  });

  it("a new task is added with its status and trimmed title", () => {
    const store = make();
    saveDraft(store.ops, { ...newDraft({ planDate: "", status: "doing", projectId: "one" }, projects), title: " 画图 ", estimate: "" }, null);
    expect(store.state.tasks[1]).toMatchObject({ title: "画图", status: "doing", projectId: "one", groupId: "g2", planDate: "", estimateMin: null });
    expect(store.state.running).toBeNull();
  });
});
