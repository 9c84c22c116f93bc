import { beforeEach, describe, expect, it } from "vitest";
import { dayText } from "../../state/dayText";
import { createDayLog, createDefaultState, type AppState, type Task } from "../../state/document";
import { Store } from "../../state/store";
import { bannerText, confirmEndOfDay, endOfDayModel } from "./endOfDayRules";

const at = (h: number, m = 0) => new Date(2026, 3, 30, h, m).getTime(); // a Thursday; tomorrow is May 1st
const TODAY = "2026-04-30";
const TOMORROW = "2026-05-01";

const task = (id: string, status: Task["status"], planDate = TODAY, postponeCount = 0): Task => ({
  id, title: `活${id}`, planDate, status, postponeCount, projectId: null, groupId: null, note: "", priority: 2, isTop3: false,
  estimateMin: null, spentMin: 0, createdAt: 0, updatedAt: 0, doneAt: null, subtasks: [],
});
const slice = (h: number, minutes: number, category: "coding" | "chat" | "idle") => ({
  id: `s${h}`, start: at(h), end: at(h) + minutes * 60_000, app: "a", title: "", category, taskId: null,
});

describe("banner", () => {
  const s = createDefaultState(at(9));
  it.each([
    ["before the end hour", s, at(17, 59), null, null],
    ["at the end hour with nothing planned", s, at(18), null, "到点啦，今天完成 0 项，收个尾再走？"],
    ["dismissed today", s, at(18), TODAY, null],
    ["dismissed yesterday, by a dashboard left open overnight", s, at(18), "2026-04-29", "到点啦，今天完成 0 项，收个尾再走？"],
    ["after clock-out", { ...s, logs: { [TODAY]: { ...createDayLog(TODAY), clockOut: at(18, 5) } } }, at(19), null, null],
    ["with done tasks", { ...s, tasks: [task("1", "done"), task("2", "done"), task("3", "todo"), task("4", "done", "2026-04-29")] }, at(20), null, "到点啦，今天完成 2 项，收个尾再走？"],
  ])("%s", (_name, state, now, dismissedOn, text) => {
    expect(bannerText(state as AppState, now, dismissedOn)).toBe(text);
  });
});

describe("dialog model", () => {
  it("settles today's unfinished tasks, postponed ones included, and reads the stored slices", () => {
    const s: AppState = {
      ...createDefaultState(at(9)),
      tasks: [task("1", "todo"), task("2", "done"), task("3", "postponed", TODAY, 2), task("4", "doing"), task("5", "todo", TOMORROW)],
      slices: [slice(9, 125, "coding"), slice(14, 40, "chat"), slice(15, 30, "idle")],
    };
    const m = endOfDayModel(s, at(18, 30));
    expect(m.unfinished.map((t) => t.id)).toEqual(["1", "3", "4"]);
    expect(m.header).toBe("今日完成 1 项 · 深度 2h05 · 沟通 40min");
    // Today's sampled slices count beside the stored ones.
    expect(endOfDayModel(s, at(18, 30), [slice(16, 55, "coding"), slice(17, 5, "chat")]).header).toBe("今日完成 1 项 · 深度 3h · 沟通 45min");
    expect([m.today, m.tomorrow]).toEqual([TODAY, TOMORROW]);
    expect(m.initialLog).toBe(dayText(s, TODAY));
    const saved = { ...s, logs: { [TODAY]: { ...createDayLog(TODAY), finalSummary: "下午写的" } } };
    expect(endOfDayModel(saved, at(18, 30)).initialLog).toBe("下午写的");
  });
});

describe("confirming", () => {
  let now = at(18, 30);
  beforeEach(() => {
    now = at(18, 30);
  });
  const make = () => new Store({ initial: { ...createDefaultState(at(9)), tasks: [task("1", "done")] }, clock: () => now });

  it("with only the second field filled plans one key task for tomorrow with priority 1", () => {
    const store = make();
    confirmEndOfDay(store.ops, endOfDayModel(store.state, now), "今天的日志", ["", "  和老李对一下预算 ", " "]);
    const planned = store.state.tasks.filter((t) => t.planDate === TOMORROW);
    expect(planned).toHaveLength(1);
    expect(planned[0]).toMatchObject({ title: "和老李对一下预算", isTop3: true, priority: 1, status: "todo" });
    expect(store.state.logs[TODAY]).toMatchObject({ finalSummary: "今天的日志", clockOut: now, overtimeMin: 30 });
  });

  it("with three items gives the first priority 1 and the others 2, in field order", () => {
    const store = make();
    confirmEndOfDay(store.ops, endOfDayModel(store.state, now), "x", ["甲", "乙", "丙"]);
    expect(store.state.tasks.filter((t) => t.planDate === TOMORROW).map((t) => [t.title, t.priority])).toEqual([["甲", 1], ["乙", 2], ["丙", 2]]);
  });

  it("with an empty log stores the day text; a second confirmation moves the clock-out and adds again", () => {
    const store = make();
    confirmEndOfDay(store.ops, endOfDayModel(store.state, now), "", ["甲"]);
    expect(store.state.logs[TODAY].finalSummary).toBe(dayText(store.state, TODAY));
    now = at(19, 47);
    confirmEndOfDay(store.ops, endOfDayModel(store.state, now), "改过的", ["乙"]);
    expect(store.state.logs[TODAY]).toMatchObject({ finalSummary: "改过的", clockOut: at(19, 47), overtimeMin: 107 });
    expect(store.state.tasks.filter((t) => t.planDate === TOMORROW).map((t) => t.title)).toEqual(["甲", "乙"]);
  });

  it("of a day opened before midnight and confirmed after it closes that day, overtime past midnight included", () => {
    const store = make();
    const m = endOfDayModel(store.state, at(23, 50));
    now = new Date(2026, 4, 1, 0, 10).getTime();
    confirmEndOfDay(store.ops, m, "熬到了半夜", ["甲"]);
    expect(store.state.logs[TODAY]).toMatchObject({ finalSummary: "熬到了半夜", clockOut: now, overtimeMin: 6 * 60 + 10 });
    expect(store.state.logs[TOMORROW]?.clockOut ?? null).toBeNull();
    expect(store.state.tasks.filter((t) => t.planDate === TOMORROW).map((t) => t.title)).toEqual(["甲"]);
  });
});
