import { describe, expect, it } from "vitest";
import type { DayLog, Note, Task } from "../../state/document";
import { nextWorkingDay } from "../../state/workdays";
import { almanacFacts } from "./almanac";
import {
  cellLabel, cellModel, dayBefore, dayKind, dayLogView, dayTasks, donePercent, monthCells, monthScheduleNote, monthStats, monthTitle, shiftMonth, taskFigures,
} from "./calendarRules";
import { dayStatus, isRestDay, scheduleOf } from "./holidays";

const dayKindText = (key: string) => dayKind(key, dayStatus(key)).text;

function task(id: string, planDate: string, status: Task["status"], createdAt: number, spentMin = 0): Task {
  return { id, projectId: null, groupId: null, title: id, note: "", status, priority: 2, isTop3: false, planDate, estimateMin: null, spentMin, postponeCount: 0, createdAt, updatedAt: createdAt, doneAt: null, subtasks: [] };
}

const cellOf = (key: string, over: Partial<Parameters<typeof cellModel>[1]> = {}) =>
  cellModel(key, {
    today: "2026-03-05", selected: "2026-03-05", status: dayStatus(key), schedule: scheduleOf(Number(key.slice(0, 4))), facts: almanacFacts(key),
    figures: undefined, hasLog: false, ...over,
  });

describe("holidays and rest days", () => {
  it("makes 2026-02-14, a Saturday, a working day 补班 · 春节调休", () => {
    const c = cellOf("2026-02-14");
    expect(c).toMatchObject({ rest: false, badge: { text: "班", title: "春节调休" }, background: "none", idleText: "—" });
    expect(dayKindText("2026-02-14")).toBe("补班 · 春节调休");
  });

  it("makes 2026-02-15 to 2026-02-23 days off named 春节, weekdays too", () => {
    for (let d = 15; d <= 23; d++) {
      const key = `2026-02-${d}`;
      expect(cellOf(key), key).toMatchObject({ rest: true, badge: { text: "休", title: "春节" }, background: "rest", idleText: "休息" });
    }
    expect(dayKindText("2026-02-16")).toBe("放假 · 春节");
    expect(dayStatus("2026-02-24")).toBeNull();
  });

  it("outside the tables rests by weekday unless the library knows the year", () => {
    expect(dayStatus("2028-01-01")).toBeNull();
    expect(cellOf("2028-01-01")).toMatchObject({ badge: null, rest: true }); // a Saturday
    expect(isRestDay("2028-01-03")).toBe(false);
    expect(dayKindText("2026-03-07")).toBe("周末休息");
    expect(dayKindText("2026-03-09")).toBe("工作日");
    // A year the library has data for: 2025's Spring Festival break and its Sunday make-up day.
    expect(dayStatus("2025-01-29")).toEqual({ kind: "off", name: "春节" });
    expect(dayStatus("2025-01-26")).toEqual({ kind: "work", name: "春节调休" });
    // The program's own tables win over the library for the years they cover.
    expect(dayStatus("2026-01-01", () => ({ kind: "off", name: "别的" }))).toEqual({ kind: "off", name: "元旦" });
    expect(dayStatus("2026-06-22", () => ({ kind: "off", name: "别的" }))).toBeNull();
  });

  it.each([
    // 2012: 劳动节 4-29 to 5-1 (Saturday 4-28 worked), 中秋国庆 9-30 to 10-7 (Saturday 9-29 worked).
    ["2012-05-02", null, false],
    ["2012-10-08", null, false],
    ["2012-04-28", { kind: "work", name: "劳动节调休" }, false],
    ["2012-09-29", { kind: "work", name: "中秋节调休" }, false],
    // 2013: 清明 4-4 to 4-6 (Sunday 4-7 worked), 国庆 10-1 to 10-7 (Sunday 9-29, Saturday 10-12 worked).
    ["2013-04-07", { kind: "work", name: "清明节调休" }, false],
    ["2013-10-12", { kind: "work", name: "国庆节调休" }, false],
    ["2013-09-29", { kind: "work", name: "国庆节调休" }, false],
    ["2013-04-06", { kind: "off", name: "清明节" }, true],
  ])("follows the State Council's notice for %s over the library", (key, status, rest) => {
    expect(dayStatus(key)).toEqual(status);
    expect(isRestDay(key)).toBe(rest);
    expect(cellOf(key).badge?.text ?? null).toBe(status ? (status.kind === "off" ? "休" : "班") : null);
  });

  it("gives the working-day rule the library's years, mended", () => {
    expect(nextWorkingDay("2025-09-30", dayStatus)).toBe("2025-10-09");
    expect(nextWorkingDay("2013-04-03", dayStatus)).toBe("2013-04-07");
    expect(nextWorkingDay("2012-05-01", dayStatus)).toBe("2012-05-02");
  });

  it("marks the days of a year not yet published as projected, with a hover text", () => {
    expect(scheduleOf(2027)).toBe("projected");
    expect(cellOf("2027-02-06").badge).toEqual({ text: "休", title: "春节（预计）", projected: true });
    expect(cellOf("2026-02-17").badge).toEqual({ text: "休", title: "春节", projected: false });
    const kind = dayKind("2027-02-14", dayStatus("2027-02-14"));
    expect(kind.text).toBe("补班 · 春节调休 · 预计");
    expect(kind.note).toMatch(/^2027 年的放假安排还没有公布/);
    expect(dayKind("2027-03-03", null)).toMatchObject({ text: "工作日 · 预计" });
    expect(monthScheduleNote({ year: 2027, month: 2 })).toMatchObject({ text: "2027 年放假安排为预计" });
    expect(dayKind("2026-02-16", dayStatus("2026-02-16")).note).toBeNull();
    expect(monthScheduleNote({ year: 2026, month: 2 })).toBeNull();
  });

  it("never calls a day of a year without any schedule a working day: 春节 2028 says no schedule is known", () => {
    expect(scheduleOf(2028)).toBe("unknown");
    expect(almanacFacts("2028-01-26")?.festivals[0]).toBe("春节"); // a Wednesday
    const kind = dayKind("2028-01-26", dayStatus("2028-01-26"));
    expect(kind.text).toBe("暂无 2028 年放假安排");
    expect(kind.note).toMatch(/^还不知道 2028 年的放假安排/);
    expect(dayKindText("2028-01-01")).toBe("暂无 2028 年放假安排");
    expect(monthScheduleNote({ year: 2028, month: 1 })).toMatchObject({ text: "暂无 2028 年放假安排" });
    // The years the library holds are published, as are the table's own.
    expect([2001, 2012, 2025, 2026, 2000].map(scheduleOf)).toEqual(["published", "published", "published", "published", "unknown"]);
  });
});

describe("the month grid", () => {
  it("fills whole rows of seven, Monday first", () => {
    const feb2027 = monthCells({ year: 2027, month: 2 });
    expect(feb2027).toHaveLength(28);
    expect(feb2027[0]).toBe("2027-02-01");
    const mar2026 = monthCells({ year: 2026, month: 3 }); // starts on a Sunday
    expect(mar2026.slice(0, 7)).toEqual([null, null, null, null, null, null, "2026-03-01"]);
    expect(mar2026).toHaveLength(42);
    expect(mar2026.slice(36)).toEqual(["2026-03-31", null, null, null, null, null]);
  });

  it("steps months across the year and titles them", () => {
    expect(shiftMonth({ year: 2026, month: 1 }, -1)).toEqual({ year: 2025, month: 12 });
    expect(shiftMonth({ year: 2026, month: 12 }, 1)).toEqual({ year: 2027, month: 1 });
    expect(monthTitle({ year: 2026, month: 2 })).toBe("2026 年 2 月");
  });

  it("goes to the day before across months and years", () => {
    expect(["2026-03-01", "2026-01-01", "2024-03-01"].map(dayBefore)).toEqual(["2026-02-28", "2025-12-31", "2024-02-29"]);
  });

  it("labels a cell with the festival, else the solar term, else the lunar day or month", () => {
    const facts = almanacFacts("2026-03-19")!; // 二月初一
    expect(cellLabel({ ...facts, festivals: ["龙头节"], solarTerm: "春分" })).toEqual({ text: "龙头节", kind: "festival" });
    expect(cellLabel({ ...facts, solarTerm: "春分" })).toEqual({ text: "春分", kind: "term" });
    expect(cellLabel(facts)).toEqual({ text: "二月", kind: "lunar" });
    expect(cellLabel(almanacFacts("2026-03-21"))).toEqual({ text: "初三", kind: "lunar" });
    expect(cellLabel(null)).toBeNull();
  });

  it("draws today, the selection, tasks and day records", () => {
    const tasks = [task("a", "2026-03-05", "done", 1), task("b", "2026-03-05", "done", 2), task("c", "2026-03-05", "done", 3), task("d", "2026-03-06", "todo", 4)];
    const figures = taskFigures(tasks);
    const today = cellOf("2026-03-05", { selected: "2026-03-06", figures: figures.get("2026-03-05") });
    expect(today).toMatchObject({ isToday: true, todayBadge: true, figures: { total: 3, done: 3 }, background: "tasks" });
    expect(donePercent(today.figures!)).toBe(100);
    expect(cellOf("2026-03-06", { selected: "2026-03-06", figures: figures.get("2026-03-06") }).background).toBe("selected");
    expect(cellOf("2026-02-16", { today: "2026-02-16" })).toMatchObject({ todayBadge: false, badge: { text: "休" } });
    const logOnly = cellOf("2026-03-07", { hasLog: true }); // a Saturday
    expect(logOnly).toMatchObject({ hasLog: true, figures: null, idleText: "休息" });
    expect(monthStats([...tasks, task("e", "2026-04-01", "done", 5)], { year: 2026, month: 3 })).toEqual({ planned: 4, done: 3 });
  });
});

describe("postponed work", () => {
  it("shows on the day it left as postponed and on the day it went to as it is, counted once in the month", () => {
    const moved = { ...task("m", "2026-03-06", "done", 1, 40), postponedTo: ["2026-03-09"] };
    const figures = taskFigures([moved, task("n", "2026-03-06", "todo", 2)]);
    expect(figures.get("2026-03-06")).toEqual({ total: 2, done: 0, spentMin: 0 });
    expect(figures.get("2026-03-09")).toEqual({ total: 1, done: 1, spentMin: 40 });
    expect(dayTasks([moved], "2026-03-06").map((t) => t.status)).toEqual(["postponed"]);
    expect(dayTasks([moved], "2026-03-09").map((t) => t.status)).toEqual(["done"]);
    expect(monthStats([moved], { year: 2026, month: 3 })).toEqual({ planned: 1, done: 1 });
  });
});

describe("the day detail", () => {
  it("lists the day's open tasks oldest first, then the done ones", () => {
    const tasks = [task("done-old", "2026-03-05", "done", 1), task("todo-new", "2026-03-05", "todo", 9), task("doing-old", "2026-03-05", "doing", 2), task("other", "2026-03-06", "todo", 0), task("done-new", "2026-03-05", "done", 5)];
    expect(dayTasks(tasks, "2026-03-05").map((t) => t.id)).toEqual(["doing-old", "todo-new", "done-old", "done-new"]);
  });

  it("shows the final log text, else the generated one, with clock times and the day's notes", () => {
    const at = (h: number, m: number) => new Date(2026, 2, 5, h, m).getTime();
    const log: DayLog = { date: "2026-03-05", autoSummary: "自动", finalSummary: "  定稿\n第二行 ", clockIn: at(8, 57), clockOut: null, overtimeMin: 0, moodNote: "" };
    const notes: Note[] = [{ id: "n1", content: "x", taskId: null, createdAt: at(10, 0) }, { id: "n2", content: "y", taskId: null, createdAt: at(23, 59) }, { id: "n3", content: "z", taskId: null, createdAt: at(24, 0) }];
    expect(dayLogView(log, notes, "2026-03-05")).toEqual({ text: "定稿\n第二行", clockIn: "08:57", clockOut: null, notes: 2 });
    expect(dayLogView({ ...log, finalSummary: "  " }, [], "2026-03-05").text).toBe("自动");
    expect(dayLogView(undefined, [], "2026-03-05")).toEqual({ text: null, clockIn: null, clockOut: null, notes: 0 });
  });
});

describe("the almanac", () => {
  it("knows the Spring Festival, New Year's Eve and the zodiac year", () => {
    const cases: [string, Partial<ReturnType<typeof almanacFacts>>][] = [
      ["2025-01-29", { lunarDate: "正月初一", year: "乙巳 蛇年", festivals: ["春节"] }],
      ["2026-02-16", { lunarDate: "腊月廿九", year: "乙巳 蛇年", festivals: ["除夕"] }],
      ["2026-02-17", { lunarDate: "正月初一", year: "丙午 马年", festivals: ["春节"] }],
      ["2027-02-06", { lunarDate: "正月初一", year: "丁未 羊年", festivals: ["春节"] }],
      ["2023-03-22", { lunarDate: "闰二月初一", lunarMonth: "闰二月" }],
    ];
    for (const [key, facts] of cases) expect(almanacFacts(key), key).toMatchObject(facts!);
  });

  it("knows the solar terms and the next one after the day", () => {
    expect(almanacFacts("2026-03-20")).toMatchObject({ solarTerm: "春分", nextTerm: { name: "清明", date: "04-05" } });
    expect(almanacFacts("2026-03-19")).toMatchObject({ solarTerm: null, nextTerm: { name: "春分", date: "03-20" } });
    expect(almanacFacts("2026-12-22")).toMatchObject({ solarTerm: "冬至", nextTerm: { name: "小寒", date: "01-05" } });
  });

  it.each([
    ["2026-01-06", "ji"],
    ["2024-04-06", "yi"],
  ] as const)("gives an empty list where the library says only 无 (%s, %s)", (key, list) => {
    expect(almanacFacts(key)?.[list]).toEqual([]);
  });

  it("puts lunar festivals before Gregorian ones and keeps six of each list", () => {
    expect(almanacFacts("2026-10-01")?.festivals).toEqual(["国庆节"]);
    expect(almanacFacts("2026-05-10")?.festivals).toEqual(["母亲节"]);
    const f = almanacFacts("2026-02-17")!;
    expect(f.yi.length).toBeLessThanOrEqual(6);
    expect(f.ji.length).toBeLessThanOrEqual(6);
    // 2026-02-17 is a 壬戌 day of the 寅 month: it clashes with 丙辰, sha north, officer 成, nayin 大海水.
    expect(f).toMatchObject({ chong: "(丙辰)龙", sha: "北", zhiXing: "成", naYin: "大海水" });
  });

  it("has no facts for a date it cannot read", () => {
    expect(almanacFacts("2026-13-45")).toBeNull();
    expect(almanacFacts("garbage")).toBeNull();
  });
});
