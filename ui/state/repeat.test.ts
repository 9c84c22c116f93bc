import { describe, expect, it } from "vitest";
import { createDefaultState, normalizeState, type Task } from "./document";
import {
  asRepeatRule, dueOccurrences, latestOccurrence, nextOccurrence, occurrenceId, occursOn, planTasks, repeatText, seriesStartFrom,
  type RepeatRule,
} from "./repeat";
import { bookWith } from "./syncBook";

const rule = (fields: Partial<RepeatRule>): RepeatRule => ({
  kind: "weekly", weekdays: [], monthDay: 1, every: 1, start: "2026-01-01", skipHolidays: true, ...fields,
});

/** The days of [from, to] the rule falls on. */
function daysOf(r: RepeatRule, from: string, to: string): string[] {
  const out: string[] = [];
  for (let d = new Date(`${from}T12:00`); d <= new Date(`${to}T12:00`); d.setDate(d.getDate() + 1)) {
    const key = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    if (occursOn(r, key)) out.push(key);
  }
  return out;
}

describe("the days a series falls on", () => {
  it.each<[string, RepeatRule, string, string, string[]]>([
    ["every working day across 春节 and its two make-up Saturdays", rule({ kind: "workdays" }), "2026-02-12", "2026-03-02",
      ["2026-02-12", "2026-02-13", "2026-02-14", "2026-02-24", "2026-02-25", "2026-02-26", "2026-02-27", "2026-02-28", "2026-03-02"]],
    ["Mondays and Thursdays across 国庆: the holidays left out, the make-up Saturday not added", rule({ weekdays: [0, 3] }), "2026-09-28", "2026-10-15",
      ["2026-09-28", "2026-10-08", "2026-10-12", "2026-10-15"]],
    ["the same with the holidays kept", rule({ weekdays: [0, 3], skipHolidays: false }), "2026-09-28", "2026-10-08",
      ["2026-09-28", "2026-10-01", "2026-10-05", "2026-10-08"]],
    ["the 31st: on the last day of a month without it", rule({ kind: "monthly", monthDay: 31 }), "2026-01-15", "2026-05-31",
      ["2026-01-31", "2026-02-28", "2026-03-31", "2026-04-30", "2026-05-31"]],
    ["the 29th in a leap February and in a common one", rule({ kind: "monthly", monthDay: 29, start: "2027-01-01" }), "2027-02-01", "2028-03-01",
      ["2027-02-28", "2027-03-29", "2027-04-29", "2027-05-29", "2027-06-29", "2027-07-29", "2027-08-29", "2027-09-29", "2027-10-29", "2027-11-29", "2027-12-29", "2028-01-29", "2028-02-29"]],
    ["the 1st of October is a holiday: skipped that month", rule({ kind: "monthly", monthDay: 1 }), "2026-09-01", "2026-11-30",
      ["2026-09-01", "2026-11-01"]],
    ["every 3 days from its start, across a month's end", rule({ kind: "interval", every: 3, start: "2026-01-27" }), "2026-01-20", "2026-02-06",
      ["2026-01-27", "2026-01-30", "2026-02-02", "2026-02-05"]],
    ["every 2 days, holidays left out but the count kept", rule({ kind: "interval", every: 2, start: "2026-04-30" }), "2026-04-30", "2026-05-08",
      ["2026-04-30", "2026-05-06", "2026-05-08"]],
    ["nothing before the start", rule({ kind: "workdays", start: "2026-03-04" }), "2026-03-02", "2026-03-05", ["2026-03-04", "2026-03-05"]],
    ["a kind this version does not know: never", rule({ kind: "yearly" as RepeatRule["kind"] }), "2026-01-01", "2026-12-31", []],
  ])("%s", (_name, r, from, to, days) => {
    expect(daysOf(r, from, to)).toEqual(days);
  });

  it("finds the latest day on or before a day, and the next one on or after it", () => {
    const workdays = rule({ kind: "workdays" });
    expect(latestOccurrence(workdays, "2026-02-20")).toBe("2026-02-14");
    expect(nextOccurrence(workdays, "2026-02-15")).toBe("2026-02-24");
    expect(latestOccurrence(rule({ weekdays: [0], start: "2026-03-04" }), "2026-03-08")).toBeNull();
    expect(nextOccurrence(rule({ weekdays: [0], start: "2026-03-10" }), "2026-03-01")).toBe("2026-03-16");
    expect(nextOccurrence(rule({ weekdays: [] }), "2026-03-01")).toBeNull();
  });

  it("reads a stored rule whole, keeping what a later version added", () => {
    expect(asRepeatRule({ kind: "weekly", weekdays: [3, 0, 3, 9, "1"], monthDay: 40, every: 0, start: "周一", extra: 1 })).toEqual({
      kind: "weekly", weekdays: [0, 3], monthDay: 1, every: 1, start: "", skipHolidays: true, extra: 1,
    });
    expect(asRepeatRule({ kind: "interval", every: 5, start: "2026-03-01", skipHolidays: false })).toMatchObject({ every: 5, skipHolidays: false });
    for (const v of [null, "weekly", [], { weekdays: [1] }]) expect(asRepeatRule(v)).toBeNull();
  });

  it.each<[Partial<RepeatRule>, string]>([
    [{ kind: "workdays" }, "每个工作日"],
    [{ weekdays: [0, 3] }, "每周一、四"],
    [{ weekdays: [0, 1, 2, 3, 4, 5, 6] }, "每周每天"],
    [{ kind: "monthly", monthDay: 31 }, "每月 31 日"],
    [{ kind: "interval", every: 1 }, "每天"],
    [{ kind: "interval", every: 3 }, "每隔 3 天"],
  ])("names %j %s", (fields, text) => expect(repeatText(rule(fields))).toBe(text));

  it("starts a series made from a task after the task's own day, never before today", () => {
    expect(seriesStartFrom("2026-03-05", "2026-03-05")).toBe("2026-03-06");
    expect(seriesStartFrom("2026-03-09", "2026-03-05")).toBe("2026-03-10");
    expect(seriesStartFrom("2026-03-01", "2026-03-05")).toBe("2026-03-05");
    expect(seriesStartFrom("", "2026-03-05")).toBe("2026-03-05");
  });
});

const NOW = new Date(2026, 9, 8, 8, 0).getTime();
const series: Task = normalizeState({
  tasks: [{
    id: "t_s", projectId: "p_1", groupId: null, title: "周例会", note: "带上周报", status: "todo", priority: 1, isTop3: false, planDate: "",
    estimateMin: 60, spentMin: 0, postponeCount: 0, createdAt: 1, updatedAt: 1, doneAt: null,
    subtasks: [{ id: "sub_1", title: "订会议室", done: true }], due: { date: "", time: "10:30" },
    repeat: { kind: "weekly", weekdays: [0, 3], start: "2026-09-28" },
  }],
}).tasks[0];

describe("the occurrences that come when their day comes", () => {
  it("makes the latest due day's occurrence once, from the series' fields", () => {
    const state = { ...createDefaultState(NOW), tasks: [series] };
    const [made, ...more] = dueOccurrences(state, "2026-10-08", NOW);
    expect(more).toEqual([]);
    expect(made).toMatchObject({
      id: occurrenceId("t_s", "2026-10-08"), title: "周例会", note: "带上周报", projectId: "p_1", priority: 1, estimateMin: 60,
      status: "todo", planDate: "2026-10-08", due: { date: "2026-10-08", time: "10:30" }, series: { id: "t_s", day: "2026-10-08" },
      repeat: null, subtasks: [{ id: "sub_1", title: "订会议室", done: false }], createdAt: NOW,
    });
    // Run again, in this window or on another computer: the same id, so nothing new or one record.
    expect(dueOccurrences({ ...state, tasks: [series, made] }, "2026-10-08", NOW)).toEqual([]);
    expect(dueOccurrences(state, "2026-10-08", NOW + 5000)[0].id).toBe(made.id);
  });

  it("brings a day missed while the program was not running once, and lets older ones go", () => {
    const state = { ...createDefaultState(NOW), tasks: [series] };
    // Thursday 1 and Monday 5 October are holidays: on Tuesday the 6th the last day is 28 September.
    expect(dueOccurrences(state, "2026-10-06", NOW).map((t) => t.planDate)).toEqual(["2026-09-28"]);
    expect(dueOccurrences(state, "2026-10-13", NOW).map((t) => t.planDate)).toEqual(["2026-10-12"]);
  });

  it("never makes a day again whose occurrence was deleted, or that a task of the series holds", () => {
    const id = occurrenceId("t_s", "2026-10-08");
    const deleted = { ...createDefaultState(NOW), tasks: [series], sync: bookWith({ [`task:${id}`]: { edited: 5, gone: true } }) };
    expect(dueOccurrences(deleted, "2026-10-08", NOW)).toEqual([]);
    const first: Task = { ...series, id: "t_own", repeat: null, planDate: "2026-10-08", series: { id: "t_s", day: "2026-10-08" } };
    expect(dueOccurrences({ ...createDefaultState(NOW), tasks: [series, first] }, "2026-10-08", NOW)).toEqual([]);
  });

  it("keeps the series themselves off the plan", () => {
    const plain = { ...series, id: "t_p", repeat: null };
    expect(planTasks([series, plain]).map((t) => t.id)).toEqual(["t_p"]);
    const none = [plain];
    expect(planTasks(none)).toBe(none);
  });
});
