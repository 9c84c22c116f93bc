import { beforeEach, describe, expect, it } from "vitest";
import { parseDateKey } from "../../state/dates";
import { dayText } from "../../state/dayText";
import { createDayLog, createDefaultState, type AppState, type Task } from "../../state/document";
import { Store } from "../../state/store";
import { TAKE_FRESH_LOG, UNTOUCHED_LOG, bannerText, confirmEndOfDay, endOfDayModel, logChanges, logField, typeLog } from "./endOfDayRules";

// A Thursday before the 劳动节 break (May 1st to 5th): "tomorrow", for closing the day, is the next working day.
const at = (h: number, m = 0) => new Date(2026, 3, 30, h, m).getTime();
const TODAY = "2026-04-30";
const CALENDAR_TOMORROW = "2026-05-01";
const TOMORROW = "2026-05-06";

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
    expect(m.header).toBe("今日完成 1 项 · 深度 2 小时 5 分 · 沟通 40 分钟");
    // Today's sampled slices count beside the stored ones.
    expect(endOfDayModel(s, at(18, 30), [slice(16, 55, "coding"), slice(17, 5, "chat")]).header).toBe("今日完成 1 项 · 深度 3 小时 · 沟通 45 分钟");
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
    expect(store.state.logs[CALENDAR_TOMORROW]?.clockOut ?? null).toBeNull();
    expect(store.state.tasks.filter((t) => t.planDate === TOMORROW).map((t) => t.title)).toEqual(["甲"]);
  });
});

describe("tomorrow is the next working day", () => {
  it.each([
    ["2026-03-05", "2026-03-06", null],
    ["2026-03-06", "2026-03-09", "排在下个工作日 3月9日 周一"],
    [TODAY, TOMORROW, "排在下个工作日 5月6日 周三"],
    ["2026-02-13", "2026-02-14", null], // the Saturday worked before 春节
  ])("closing %s plans for %s", (today, tomorrow, note) => {
    const now = parseDateKey(today).getTime() + 18 * 3600_000;
    const m = endOfDayModel(createDefaultState(now), now);
    expect([m.tomorrow, m.tomorrowNote]).toEqual([tomorrow, note]);
  });

  it("Friday's postponed task and the three things for tomorrow are on Monday's plan, and Monday settles them", () => {
    let now = new Date(2026, 2, 6, 18).getTime();
    const store = new Store({ initial: { ...createDefaultState(now), tasks: [task("1", "todo", "2026-03-06")] }, clock: () => now });
    store.ops.setStatus("1", "postponed");
    confirmEndOfDay(store.ops, endOfDayModel(store.state, now), "", ["写周报"]);
    now = new Date(2026, 2, 9, 18).getTime();
    const monday = endOfDayModel(store.state, now);
    expect(monday.unfinished.map((t) => t.title)).toEqual(["活1", "写周报"]);
    store.ops.setStatus("1", "done");
    expect(endOfDayModel(store.state, now).header).toMatch(/^今日完成 1 项/);
    expect(endOfDayModel(store.state, now).freshLog).toMatch(/活1（已完成）；\n  2\. 写周报；$/);
  });
});

describe("the log field", () => {
  const store = () => {
    let now = at(16);
    const s = new Store({ initial: { ...createDefaultState(now), tasks: [task("1", "doing"), task("2", "todo"), task("3", "todo")] }, clock: () => now });
    s.ops.generateDaily(TODAY);
    now = at(17);
    s.ops.setStatus("1", "done");
    s.ops.removeTask("2");
    now = at(18, 30);
    return s;
  };

  it("takes the fresh day text when the log generated at 16:00 was never touched, and signs that", () => {
    const s = store();
    const m = endOfDayModel(s.state, at(18, 30));
    expect(m.initialLog).toBe(dayText(s.state, TODAY));
    expect(m.initialLog).not.toMatch(/活2/);
    expect(m.initialLog).toMatch(/活1（已完成）/);
    expect(logField(m, UNTOUCHED_LOG)).toEqual({ text: m.initialLog, changed: false });
    confirmEndOfDay(s.ops, m, logField(m, UNTOUCHED_LOG).text, []);
    expect(s.state.logs[TODAY]).toMatchObject({ finalSummary: m.freshLog, autoSummary: m.freshLog });
  });

  it("keeps a log the user edited, says 任务有变化, and takes the fresh text with one click", () => {
    const s = store();
    s.ops.saveLog(TODAY, { finalSummary: `${s.state.logs[TODAY].autoSummary}\n下午开了会` });
    const m = endOfDayModel(s.state, at(18, 30));
    expect(logField(m, UNTOUCHED_LOG)).toEqual({ text: s.state.logs[TODAY].finalSummary, changed: true });
    expect(logField(m, TAKE_FRESH_LOG)).toEqual({ text: m.freshLog, changed: false });
    // Typed on from the fresh text, the field says nothing until the tasks move on again.
    const typed = typeLog(m, TAKE_FRESH_LOG, `${m.freshLog}\n顺手补一句`);
    expect(logField(m, typed)).toEqual({ text: `${m.freshLog}\n顺手补一句`, changed: false });
    s.ops.setStatus("3", "postponed");
    expect(logField(endOfDayModel(s.state, at(18, 30)), typed).changed).toBe(true);
  });

  it("says nothing over a log written without a generated text", () => {
    const s = new Store({ initial: { ...createDefaultState(at(9)), tasks: [task("1", "todo")] }, clock: () => at(18) });
    s.ops.saveLog(TODAY, { finalSummary: "自己写的" });
    const m = endOfDayModel(s.state, at(18));
    expect(logField(m, UNTOUCHED_LOG)).toEqual({ text: "自己写的", changed: false });
    expect(logChanges(m, "自己写的")).toEqual({ finalSummary: "自己写的" });
    expect(logChanges(m, "")).toEqual({ finalSummary: "", autoSummary: m.freshLog });
  });
});
