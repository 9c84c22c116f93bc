import { describe, expect, it } from "vitest";
import { createDayLog, createDefaultState, type AppState, type Task, type TimeSlice } from "../../state/document";
import { chosenWeekText, clockLine, dailyExport, dayList, logDrift, recentWeeks, weeklyExport, weeklyReport } from "./logRules";

const at = (day: number, h: number, m = 0) => new Date(2026, 2, day, h, m).getTime();
const NOW = at(5, 10);

const task = (id: string, planDate: string, status: Task["status"] = "todo", more: Partial<Task> = {}): Task => ({
  id, title: `活${id}`, planDate, status, projectId: null, groupId: null, note: "", priority: 2, isTop3: false,
  estimateMin: null, spentMin: 0, postponeCount: 0, createdAt: 0, updatedAt: 0, doneAt: null, subtasks: [], ...more,
});
const slice = (start: number, minutes: number, category: TimeSlice["category"]): TimeSlice => ({
  id: `s${start}`, start, end: start + minutes * 60_000, app: "app", title: "", category, taskId: null,
});
const doc = (parts: Partial<AppState>): AppState => ({ ...createDefaultState(NOW), ...parts });

describe("day list", () => {
  it("joins day records, planned days and slice days, newest first, with today and the lit dots", () => {
    const s = doc({
      logs: { "2026-03-01": { ...createDayLog("2026-03-01"), finalSummary: "写完了" }, "2026-02-27": createDayLog("2026-02-27") },
      tasks: [task("1", "2026-03-06"), task("2", "2026-03-01"), task("3", "")],
      slices: [slice(at(3, 9), 30, "coding")],
    });
    // The document was made on another day: today is listed all the same.
    expect(dayList(s, "2026-03-05")).toEqual([
      { key: "2026-03-06", label: "03-06", isToday: false, logged: false },
      { key: "2026-03-05", label: "03-05", isToday: true, logged: false },
      { key: "2026-03-03", label: "03-03", isToday: false, logged: false },
      { key: "2026-03-01", label: "03-01", isToday: false, logged: true },
      { key: "2026-02-27", label: "02-27", isToday: false, logged: false },
    ]);
  });

  it("keeps the newest 21 days", () => {
    const tasks = Array.from({ length: 30 }, (_, i) => task(`${i}`, `2026-01-${String(i + 1).padStart(2, "0")}`));
    const list = dayList(doc({ tasks, logs: {} }), "2026-01-30");
    expect(list).toHaveLength(21);
    expect([list[0].key, list[20].key]).toEqual(["2026-01-30", "2026-01-10"]);
  });

  it("keeps today when more than 21 days ahead are planned", () => {
    const tasks = Array.from({ length: 25 }, (_, i) => task(`${i}`, `2026-02-${String(i + 1).padStart(2, "0")}`));
    const list = dayList(doc({ tasks, logs: { "2026-01-20": createDayLog("2026-01-20") } }), "2026-01-30");
    expect(list).toHaveLength(21);
    expect(list.slice(-2).map((d) => [d.key, d.isToday])).toEqual([["2026-02-06", false], ["2026-01-30", true]]);
  });
});

describe("clock line", () => {
  it.each([
    [undefined, "无打卡"],
    [{}, "无打卡"],
    [{ clockIn: at(5, 9, 2) }, "上班 09:02"],
    [{ clockIn: at(5, 9, 2), clockOut: at(5, 17, 30) }, "上班 09:02 · 下班 17:30"],
    [{ clockIn: at(5, 9, 2), clockOut: at(5, 19, 47), overtimeMin: 107 }, "上班 09:02 · 下班 19:47 · 加班 107 分"],
    [{ clockOut: at(5, 19, 47), overtimeMin: 107 }, "无打卡 · 下班 19:47 · 加班 107 分"],
  ])("%j reads %s", (fields, line) => {
    expect(clockLine(fields && { ...createDayLog("2026-03-05"), ...fields })).toBe(line);
  });
});

describe("a log against the day's tasks", () => {
  it.each([
    ["no record", undefined, null],
    ["never generated, written by hand", { autoSummary: "", finalSummary: "自己写的" }, null],
    ["generated, not yet kept", { autoSummary: "旧", finalSummary: "" }, null],
    ["generated and up to date", { autoSummary: "新", finalSummary: "新" }, null],
    ["generated, untouched, tasks changed since", { autoSummary: "旧", finalSummary: "旧" }, "stale"],
    ["generated, edited, tasks changed since", { autoSummary: "旧", finalSummary: "旧\n补一句" }, "edited"],
    ["edited into the new text itself", { autoSummary: "旧", finalSummary: "新" }, null],
  ] as const)("%s", (_name, day, drift) => {
    expect(logDrift(day, "新")).toBe(drift);
  });
});

describe("weekly report", () => {
  const s = doc({
    tasks: [task("1", "2026-03-02", "done"), task("2", "2026-03-08", "done"), task("3", "2026-03-04"), task("4", "2026-03-09", "done")],
    slices: [
      slice(at(2, 9), 125, "coding"), slice(at(8, 22), 20, "meeting"), slice(at(4, 14), 20, "chat"),
      slice(at(4, 15), 60, "idle"), slice(at(4, 16), 30, "browse"), slice(at(9, 9), 300, "doc"),
    ],
  });

  it("adds the week's done count and the deep and communication time of its stored slices", () => {
    const text = weeklyReport(s, at(5, 10));
    expect(text.startsWith("我的2026年3月2日-3月8日工作计划\n\n")).toBe(true);
    expect(text.endsWith("\n\n本周完成 2 项，深度工作 2小时5分、沟通协作 40分钟。")).toBe(true);
  });

  it("counts today's sampled slices when today lies in the week, and only then", () => {
    const today = { key: "2026-03-05", slices: [slice(at(5, 9), 55, "doc"), slice(at(5, 11), 5, "chat")] };
    expect(weeklyReport(s, at(5, 10), today).endsWith("深度工作 3小时、沟通协作 45分钟。")).toBe(true);
    expect(weeklyReport(s, at(9, 10), today).endsWith("深度工作 5小时、沟通协作 0分钟。")).toBe(true);
  });

  it("of a week without facts says so in full", () => {
    expect(weeklyReport(doc({}), at(20, 10))).toBe("我的2026年3月16日-3月22日工作计划\n\n这周还没有排计划。\n\n本周完成 0 项，深度工作 0分钟、沟通协作 0分钟。");
  });

  it("counts a task done on the day it was postponed to in that day's week only", () => {
    const moved = doc({ tasks: [task("1", "2026-03-06", "done", { postponedTo: ["2026-03-09"] })] });
    expect(weeklyReport(moved, at(5, 10)).endsWith("本周完成 0 项，深度工作 0分钟、沟通协作 0分钟。")).toBe(true);
    expect(weeklyReport(moved, at(9, 10)).endsWith("本周完成 1 项，深度工作 0分钟、沟通协作 0分钟。")).toBe(true);
  });

  it("a chosen week shows its stored text, else a fresh report", () => {
    const stored = { ...s, weeklyLogs: { "2026-02-23": "上周写好的" } };
    expect(chosenWeekText(stored, "2026-02-23")).toBe("上周写好的");
    expect(chosenWeekText(stored, "2026-03-02")).toBe(weeklyReport(s, at(2, 0)));
  });

  it("lists this week and the four before it, lit where a report is stored", () => {
    const weeks = recentWeeks({ ...s, weeklyLogs: { "2026-02-16": "", "2026-03-02": "本周" } }, at(8, 23));
    expect(weeks).toEqual([
      { key: "2026-03-02", stored: true },
      { key: "2026-02-23", stored: false },
      { key: "2026-02-16", stored: true },
      { key: "2026-02-09", stored: false },
      { key: "2026-02-02", stored: false },
    ]);
  });
});

describe("exports", () => {
  it("name the files by day and by week and head them with a title line", () => {
    expect(dailyExport("2026-03-05", "一、信息化\n  1. 巡检；")).toEqual({
      name: "2026-03-05-工作日志.md",
      content: "# 2026-03-05 工作日志\n\n一、信息化\n  1. 巡检；\n",
    });
    expect(weeklyExport("2026-03-02", "")).toEqual({ name: "2026-03-02-工作周报.md", content: "# 2026-03-02 起这一周 工作周报\n\n\n" });
  });
});
