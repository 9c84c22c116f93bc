import { describe, expect, it } from "vitest";
import type { TimeSlice } from "../../state/document";
import { correctPiece } from "../../state/sliceEdits";
import { doc, project, task } from "../testTasks";
import { moodMonth, stepMonth } from "./moodMonth";
import { countDelta, customRange, minutesDelta, previousRange, rangeLabel, rangeOf, rangeReport, rangeTotals, type RangeKind } from "./rangeReport";

/** Wednesday 11 March 2026, 15:00. */
const NOW = new Date(2026, 2, 11, 15).getTime();
const at = (day: number, h: number, m = 0) => new Date(2026, 2, day, h, m).getTime();
const slice = (id: string, day: number, h: number, minutes: number, category: TimeSlice["category"] = "coding", app = "Code"): TimeSlice =>
  ({ id, start: at(day, h), end: at(day, h) + minutes * 60_000, app, title: "", category, taskId: null });

describe("ranges", () => {
  const custom = { from: "2026-03-01", to: "2026-03-04" };
  it.each([
    ["thisWeek", { from: "2026-03-09", to: "2026-03-15" }, { from: "2026-03-02", to: "2026-03-08" }],
    ["lastWeek", { from: "2026-03-02", to: "2026-03-08" }, { from: "2026-02-23", to: "2026-03-01" }],
    ["thisMonth", { from: "2026-03-01", to: "2026-03-31" }, { from: "2026-02-01", to: "2026-02-28" }],
    ["custom", custom, { from: "2026-02-25", to: "2026-02-28" }],
  ] as [RangeKind, object, object][])("%s and the one before", (kind, range, before) => {
    const r = rangeOf(kind, NOW, custom);
    expect(r).toEqual(range);
    expect(previousRange(kind, r)).toEqual(before);
  });

  it("a picked range is put in order and kept to a year; the month before January is December", () => {
    expect(customRange("2026-03-04", "2026-03-01")).toEqual({ from: "2026-03-01", to: "2026-03-04" });
    expect(customRange("2025-01-01", "2026-12-31")).toEqual({ from: "2025-01-01", to: "2026-01-01" });
    expect(previousRange("thisMonth", rangeOf("thisMonth", new Date(2026, 0, 20).getTime(), custom))).toEqual({ from: "2025-12-01", to: "2025-12-31" });
  });

  it.each([
    [{ from: "2026-03-09", to: "2026-03-15" }, "3月9日–3月15日"],
    [{ from: "2026-03-09", to: "2026-03-09" }, "3月9日"],
    [{ from: "2025-12-29", to: "2026-01-04" }, "2025年12月29日–2026年1月4日"],
    [{ from: "2025-03-01", to: "2025-03-31" }, "2025年3月1日–3月31日"],
  ])("labels %j", (range, label) => {
    expect(rangeLabel(range, 2026)).toBe(label);
  });

  it.each([[90, 25, "+1 小时 5 分"], [10, 40, "−30 分钟"], [10, 10.2, "持平"]])("the difference of %s and %s minutes", (a, b, text) => {
    expect(minutesDelta(a, b)).toBe(text);
  });
  it("the difference of counts", () => expect([countDelta(3, 1), countDelta(1, 3), countDelta(2, 2)]).toEqual(["+2 项", "−2 项", "持平"]));
});

describe("range totals", () => {
  const s = doc({
    projects: [project("p1", [], { name: "官网", color: "#6ba348" }), project("p2", [], { name: "内刊" })],
    tasks: [
      task("a", { projectId: "p1", planDate: "2026-03-10", status: "done", entries: [{ id: "e1", start: at(10, 9), end: at(10, 10), source: "timer" }] }),
      task("b", { planDate: "2026-03-03", status: "done", entries: [{ id: "e2", start: at(3, 14), end: at(3, 14, 30), source: "manual" }] }),
      task("c", { projectId: "p2", planDate: "2026-03-11" }),
    ],
    running: { taskId: "c", startedAt: at(11, 14) },
    slices: [slice("s1", 10, 9, 30), slice("s2", 10, 11, 20, "chat", "WeChat"), slice("s3", 4, 9, 45, "doc", "WINWORD")],
  });
  // s1 (9:00–9:30 on the 10th) is given to task a, whose session covers it: it counts once.
  // s2 is given to project p2; the sampled u1 of today to p1.
  const u1 = slice("u1", 11, 10, 15, "design", "Figma");
  s.logs["2026-03-10"] = { date: "2026-03-10", autoSummary: "", finalSummary: "", overtimeMin: 0, moodNote: "", sliceEdits: {
    s1: correctPiece(undefined, s.slices[0], 0, { taskId: "a" }),
    s2: correctPiece(undefined, s.slices[1], 0, { projectId: "p2" }),
  } };
  s.logs["2026-03-11"] = { date: "2026-03-11", autoSummary: "", finalSummary: "", overtimeMin: 0, moodNote: "", sliceEdits: { u1: correctPiece(undefined, u1, 0, { projectId: "p1" }) } };
  const sampled = { key: "2026-03-11", slices: [u1] };

  it("counts sessions with the running stretch, corrected slices, done tasks, and each project's time once", () => {
    const t = rangeTotals(s, rangeOf("thisWeek", NOW, { from: "", to: "" }), NOW, sampled);
    expect({ done: t.done, timed: t.timed, deep: t.deep, comm: t.comm }).toEqual({ done: 1, timed: 60 + 60, deep: 45, comm: 20 });
    expect(Object.fromEntries(t.projects)).toEqual({ p1: 75, p2: 80 });
    expect(Object.fromEntries(t.categories)).toEqual({ coding: 30, chat: 20, design: 15 });
  });

  it("reports the week against the week before, with rows for what had time in either", () => {
    const r = rangeReport(s, "thisWeek", { from: "", to: "" }, NOW, sampled, "2026-03-05");
    expect(r.label).toBe("3月9日–3月15日");
    expect(r.against).toBe("比上周（3月2日–3月8日）");
    expect(r.tiles.map((x) => [x.label, x.value, x.delta, x.trend])).toEqual([
      ["计时", "2 小时", "+1 小时 30 分", "up"], ["深度", "45 分钟", "持平", "same"], ["沟通", "20 分钟", "+20 分钟", "up"], ["完成", "1 项", "持平", "same"],
    ]);
    expect(r.projects.map((x) => [x.label, x.duration, x.delta, Math.round(x.width)])).toEqual([
      ["内刊", "1 小时 20 分", "+1 小时 20 分", 100], ["官网", "1 小时 15 分", "+1 小时 15 分", 94], ["未归类", "0 分钟", "−30 分钟", 0],
    ]);
    expect(r.categories.map((x) => [x.label, x.duration, x.delta])).toEqual([
      ["编码", "30 分钟", "+30 分钟"], ["沟通", "20 分钟", "+20 分钟"], ["设计", "15 分钟", "+15 分钟"], ["文档", "0 分钟", "−45 分钟"],
    ]);
    expect(r.note).toBeNull();
    expect(rangeReport(s, "thisMonth", { from: "", to: "" }, NOW, sampled, "2026-03-05").note).toMatch(/只保留最近 7 天/);
  });
});

describe("a month of moods", () => {
  const logs = {
    "2026-03-02": { date: "2026-03-02", autoSummary: "", finalSummary: "", overtimeMin: 0, energy: 4, moodNote: "还不错" },
    "2026-03-03": { date: "2026-03-03", autoSummary: "", finalSummary: "", overtimeMin: 0, energy: 2, moodNote: "" },
    "2026-03-05": { date: "2026-03-05", autoSummary: "", finalSummary: "", overtimeMin: 0, energy: 4, moodNote: "  赶完了 " },
    "2026-03-06": { date: "2026-03-06", autoSummary: "", finalSummary: "", overtimeMin: 0, energy: 9, moodNote: "" },
    "2026-02-27": { date: "2026-02-27", autoSummary: "", finalSummary: "", overtimeMin: 0, energy: 1, moodNote: "不在这个月" },
  };

  it("lays the days out from Monday with their levels, sums them up and lists the notes newest first", () => {
    const m = moodMonth(logs, 2026, 2, NOW);
    expect(m.title).toBe("2026年3月");
    expect(m.lead).toBe(6); // 1 March 2026 is a Sunday
    expect(m.days).toHaveLength(31);
    expect(m.days.slice(1, 6).map((d) => d.energy)).toEqual([4, 2, null, 4, null]); // 9 is no level
    expect(m.days[4].hover).toBe("3月5日 · 还行 · 赶完了");
    expect(m.days[2].hover).toBe("3月3日 · 有点丧");
    expect(m.days[10]).toMatchObject({ isToday: true, isFuture: false });
    expect(m.days[11].isFuture).toBe(true);
    expect(m.summary).toBe("记了 3 天 · 平均 3.3 · 最常是「还行」");
    expect(m.notes).toEqual([
      { key: "2026-03-05", date: "3/5", mood: "还行", text: "赶完了" },
      { key: "2026-03-02", date: "3/2", mood: "还行", text: "还不错" },
    ]);
    expect(moodMonth({}, 2026, 3, NOW).summary).toMatch(/^这个月还没记过心情/);
    expect([stepMonth(2026, 0, -1), stepMonth(2026, 11, 1)]).toEqual([{ year: 2025, month: 11 }, { year: 2027, month: 0 }]);
  });
});
