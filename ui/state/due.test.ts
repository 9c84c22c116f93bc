import { describe, expect, it } from "vitest";
import { asDue, dueInstant, dueState, dueSummary, dueText, nextDueChange, type Due } from "./due";
import type { Task } from "./document";

const at = (d: number, h: number, m = 0) => new Date(2026, 2, d, h, m).getTime();
/** Thursday 5 March 2026, 10:00. */
const NOW = at(5, 10);
const open = (due: Due | null, status: Task["status"] = "todo") => ({ status, due });

describe("how a task stands against its due", () => {
  it.each<[string, Due | null, Task["status"], number, string | null, string | null]>([
    ["due later today", { date: "2026-03-05", time: "17:00" }, "todo", NOW, "today", "今天 17:00 截止"],
    ["due today, the whole day", { date: "2026-03-05", time: "" }, "doing", NOW, "today", "今天截止"],
    ["at the very minute", { date: "2026-03-05", time: "10:00" }, "todo", NOW, "overdue", "逾期 · 今天 10:00"],
    ["a minute before", { date: "2026-03-05", time: "10:00" }, "todo", NOW - 60_000, "today", "今天 10:00 截止"],
    ["yesterday's time", { date: "2026-03-04", time: "18:00" }, "postponed", NOW, "overdue", "逾期 · 昨天 18:00"],
    ["yesterday, the whole day", { date: "2026-03-04", time: "" }, "todo", NOW, "overdue", "逾期 · 昨天"],
    ["a whole day is not over before midnight", { date: "2026-03-05", time: "" }, "todo", at(5, 23, 59), "today", "今天截止"],
    ["tomorrow", { date: "2026-03-06", time: "09:30" }, "todo", NOW, "ahead", "明天 09:30 截止"],
    ["next week", { date: "2026-03-12", time: "" }, "todo", NOW, "ahead", "3月12日截止"],
    ["long overdue", { date: "2026-02-27", time: "12:00" }, "todo", NOW, "overdue", "逾期 · 2月27日 12:00"],
    ["done tasks are due no more", { date: "2026-03-04", time: "18:00" }, "done", NOW, null, null],
    ["a time without a day (a series') is no due", { date: "", time: "10:30" }, "todo", NOW, null, null],
    ["no due", null, "todo", NOW, null, null],
  ])("%s", (_name, due, status, now, state, text) => {
    expect(dueState(open(due, status), now)).toBe(state);
    expect(dueText(open(due, status), now)).toBe(text);
  });

  it("says when the state next changes: the day's start, the due time, the day's end", () => {
    const timed = open({ date: "2026-03-06", time: "09:30" });
    expect(nextDueChange(timed, NOW)).toBe(at(6, 0));
    expect(nextDueChange(timed, at(6, 0))).toBe(at(6, 9, 30));
    expect(nextDueChange(open({ date: "2026-03-05", time: "" }), NOW)).toBe(at(6, 0));
    expect(nextDueChange(open({ date: "2026-03-05", time: "09:00" }), NOW)).toBe(at(6, 0));
    expect(nextDueChange(open({ date: "2026-03-04", time: "" }), NOW)).toBeNull();
    expect(nextDueChange(open({ date: "2026-03-06", time: "" }, "done"), NOW)).toBeNull();
  });

  it("reads stored dues whole and drops what is no day or time", () => {
    expect(asDue({ date: "2026-03-05", time: "7:00" })).toEqual({ date: "2026-03-05", time: "" });
    expect(asDue({ date: "", time: "23:59" })).toEqual({ date: "", time: "23:59" });
    for (const v of [null, "2026-03-05", { date: "明天", time: "24:00" }, []]) expect(asDue(v)).toBeNull();
    expect(dueInstant({ date: "2026-03-05", time: "17:30" })).toBe(at(5, 17, 30));
    expect(dueInstant({ date: "2026-03-05", time: "" })).toBeNull();
  });

  it("sums up what is overdue and due today for the dashboard, soonest first", () => {
    const t = (id: string, due: Due | null, fields: Partial<Task> = {}) => ({ id, title: id, status: "todo", due, ...fields }) as Task;
    const tasks = [
      t("later", { date: "2026-03-05", time: "17:00" }),
      t("allDay", { date: "2026-03-05", time: "" }),
      t("soon", { date: "2026-03-05", time: "11:00" }),
      t("old", { date: "2026-03-01", time: "" }),
      t("passed", { date: "2026-03-05", time: "09:00" }),
      t("done", { date: "2026-03-04", time: "" }, { status: "done" }),
      t("series", { date: "2026-03-05", time: "09:00" }, { repeat: { kind: "workdays", weekdays: [], monthDay: 1, every: 1, start: "", skipHolidays: true } }),
      t("ahead", { date: "2026-03-06", time: "" }),
    ];
    const s = dueSummary(tasks, NOW);
    expect(s.overdue.map((x) => x.id)).toEqual(["old", "passed"]);
    expect(s.today.map((x) => x.id)).toEqual(["soon", "later", "allDay"]);
  });
});
