import { describe, expect, it } from "vitest";
import type { ActivityCategory, TimeSlice } from "../../state/document";
import { countedSlices, countedSlicesByDay } from "../activity";
import { doc, NOW, project, task, TODAY } from "../testTasks";
import { categoryRows, fortnightBars, fortnightDays, hourBars, projectRanking, statsModel, weekChart, weekDays } from "./statsRules";

/** A slice on 5 March 2026 (or `day` days later) from h:m, lasting `minutes`. */
const slice = (id: string, h: number, minutes: number, category: ActivityCategory | string = "coding", day = 0, m = 0): TimeSlice => {
  const start = new Date(2026, 2, 5 + day, h, m).getTime();
  return { id, start, end: start + minutes * 60_000, app: "a", title: "", category: category as ActivityCategory, taskId: null };
};

describe("the slices the figures count", () => {
  it("are the stored ones of each day, and for today also the sampled ones, a stored copy counting once", () => {
    const stored = [slice("s1", 9, 30), slice("s2", 10, 20, "chat", -1), slice("u1", 11, 15)];
    const usage = [slice("u1", 11, 15), slice("u2", 8, 40)];
    const byDay = countedSlicesByDay(stored, ["2026-03-04", TODAY, "2026-03-06"], { key: TODAY, slices: usage });
    expect(byDay.get(TODAY)!.map((s) => s.id)).toEqual(["u2", "s1", "u1"]);
    expect(byDay.get("2026-03-04")!.map((s) => s.id)).toEqual(["s2"]);
    expect(byDay.get("2026-03-06")).toEqual([]);
    // The sampled slices belong to today only: on another day they are not counted.
    expect(countedSlices(stored, "2026-03-04", { key: TODAY, slices: usage }).map((s) => s.id)).toEqual(["s2"]);
    expect(countedSlices(stored, TODAY).map((s) => s.id)).toEqual(["s1", "u1"]);
  });
});

describe("week", () => {
  it("runs Monday to Sunday with today's flags, done counts and split minutes", () => {
    const s = doc({
      tasks: [task("a", { status: "done" }), task("b", { status: "done", planDate: "2026-03-02" }), task("c"), task("d", { status: "done", planDate: "2026-03-09" })],
      slices: [slice("x", 9, 90, "coding", -3), slice("y", 14, 30, "meeting", -3), slice("z", 16, 20, "idle", -3)],
    });
    const days = weekDays(s, NOW, { key: TODAY, slices: [slice("u", 9, 45, "browse")] });
    expect(days.map((d) => [d.key, d.label, d.done, d.isToday, d.isFuture])).toEqual([
      ["2026-03-02", "一", 1, false, false],
      ["2026-03-03", "二", 0, false, false],
      ["2026-03-04", "三", 0, false, false],
      ["2026-03-05", "四", 1, true, false],
      ["2026-03-06", "五", 0, false, true],
      ["2026-03-07", "六", 0, false, true],
      ["2026-03-08", "日", 0, false, true],
    ]);
    expect([days[0].deep, days[0].comm, days[0].other]).toEqual([90, 30, 0]);
    expect([days[3].deep, days[3].other]).toEqual([0, 45]);
  });

  it("counts a postponed task done on the day it went to", () => {
    const s = doc({ tasks: [task("a", { status: "done", planDate: "2026-03-02", postponedTo: ["2026-03-04"] })] });
    expect(weekDays(s, NOW).map((d) => d.done)).toEqual([0, 0, 1, 0, 0, 0, 0]);
  });

  it("scales the chart to the longest day but never below 60 minutes", () => {
    const days = weekDays(doc({ slices: [slice("a", 9, 30, "coding", -3)] }), NOW);
    const chart = weekChart(days);
    expect(chart.columns[0]).toMatchObject({ deepPx: 40, commPx: 0, otherPx: 0, empty: false, hover: "2026-03-02 深度 30 分钟 / 沟通 0 分钟" });
    expect(chart.columns[1]).toMatchObject({ empty: true, deepPx: 0 });
    expect(chart.total).toBe("累计 30 分钟");

    const busy = weekChart(weekDays(doc({ slices: [slice("a", 9, 150, "coding", -3), slice("b", 13, 50, "chat", -3), slice("c", 9, 100, "doc", -2)] }), NOW));
    expect(busy.columns[0]).toMatchObject({ deepPx: 60, commPx: 20, hover: "2026-03-02 深度 2 小时 30 分 / 沟通 50 分钟" });
    expect(busy.columns[1].deepPx).toBe(40);
    expect(busy.doneLine).toBe("完成 0 项");
  });
});

describe("statistics", () => {
  it("draws a full dark bar for the largest done count, a 2-pixel stub for none, and uncapped deep time", () => {
    const tasks = [...Array.from({ length: 10 }, (_, i) => task(`d${i}`, { status: "done", planDate: "2026-03-01" })), task("x", { status: "done", planDate: "2026-03-03" })];
    const s = doc({ tasks, slices: [slice("long", 6, 600, "coding", -2), slice("half", 9, 240, "doc", -1)] });
    const bars = fortnightBars(fortnightDays(s, NOW));
    expect(bars.map((b) => b.label)).toEqual(["2/20", "2/21", "2/22", "2/23", "2/24", "2/25", "2/26", "2/27", "2/28", "3/1", "3/2", "3/3", "3/4", "3/5"]);
    const byLabel = Object.fromEntries(bars.map((b) => [b.label, b]));
    expect(byLabel["3/1"]).toMatchObject({ donePx: 96, deepPx: 2, hover: "3/1 完成 10 项 · 深度 0 分钟" });
    expect(byLabel["3/3"]).toMatchObject({ donePx: expect.closeTo(9.6), deepPx: 120 });
    expect(byLabel["3/4"]).toMatchObject({ donePx: 2, deepPx: 48 });
  });

  it("sums the time by category, largest first, at most six rows, unknown categories as other", () => {
    const rows = categoryRows([
      slice("a", 9, 60, "coding"), slice("b", 10, 30, "design"), slice("c", 11, 20, "doc"), slice("d", 12, 50, "chat"),
      slice("e", 13, 10, "meeting"), slice("f", 14, 5, "browse"), slice("g", 15, 40, "idle"), slice("h", 16, 15, "gaming"),
    ]);
    expect(rows.map((r) => [r.label, r.duration])).toEqual([["编码", "1 小时"], ["沟通", "50 分钟"], ["空闲", "40 分钟"], ["设计", "30 分钟"], ["文档", "20 分钟"], ["其他", "15 分钟"]]);
    expect(rows[1].width).toBeCloseTo((50 / 60) * 100);
    expect(categoryRows([])).toEqual([]);
  });

  it("counts a slice wholly to the hour it starts in, leaves idle out, and colours by share of the busiest hour", () => {
    const bars = hourBars([slice("a", 9, 100, "coding", 0, 50), slice("b", 10, 70, "chat"), slice("c", 14, 30, "browse"), slice("d", 15, 20, "other"), slice("e", 20, 300, "idle")]);
    expect(bars).toHaveLength(24);
    expect(bars[9]).toMatchObject({ px: 100, tone: "strong", hover: "9:00 · 1 小时 40 分" });
    expect(bars[10]).toMatchObject({ px: 70, tone: "strong" });
    expect(bars[14]).toMatchObject({ px: 30, tone: "low" });
    expect(bars[20]).toMatchObject({ px: 2, tone: "low", hover: "20:00 · 0 分钟" });
    expect(hourBars([slice("a", 9, 100), slice("b", 11, 40)])[11].tone).toBe("mid");
  });

  it("ranks projects by their whole history's timed minutes", () => {
    const s = doc({
      projects: [project("p1", [], { name: "官网" }), project("p2", [], { name: "预算" }), project("p3", [], { name: "空项目" })],
      tasks: [task("a", { projectId: "p1", spentMin: 30, planDate: "2025-01-02" }), task("b", { projectId: "p2", spentMin: 90 }), task("c", { projectId: "p2", spentMin: 30 })],
    });
    expect(projectRanking(s, NOW).map((r) => [r.name, r.duration, r.width])).toEqual([["预算", "2 小时", 100], ["官网", "30 分钟", 25], ["空项目", "0 分钟", 0]]);
    expect(projectRanking(doc({}), NOW)).toEqual([]);
    const untimed = projectRanking(doc({ projects: [project("p1")], tasks: [task("a", { projectId: "p1" })] }), NOW);
    expect(untimed.map((r) => [r.width, r.duration])).toEqual([[0, "0 分钟"]]);
  });

  it("puts the week, the pay and today's sampled time into the tiles", () => {
    const s = doc({
      tasks: [task("a", { status: "done" }), task("b", { status: "done", planDate: "2026-03-03" })],
      slices: [slice("x", 9, 125, "coding", -2)],
      settings: { ...doc({}).settings, monthlySalary: 12000, workDaysPerMonth: 21.75 },
    });
    const m = statsModel(s, new Date(2026, 2, 5, 13, 30).getTime(), { key: TODAY, slices: [slice("u", 9, 60, "doc"), slice("i", 11, 30, "idle")] });
    expect(m.tiles.map((t) => `${t.label} ${t.value}${t.unit ?? ""}`)).toEqual(["本周完成 2项", "本周深度 3 小时 5 分", "今日已赚 ¥276", "本周已赚 ¥1931"]);
    expect(m.splitLine).toBe("深度 3 小时 5 分 · 沟通 0 分钟 · 其他 0 分钟");
    expect(m.fortnightScale).toEqual({ done: "1 项", deep: "8 小时" });
  });
});
