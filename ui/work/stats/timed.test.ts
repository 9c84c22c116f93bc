import { describe, expect, it } from "vitest";
import type { TimeEntry } from "../../state/document";
import { NOW, task, TODAY } from "../testTasks";
import { timedMinutesByDay } from "./timedTime";

/** An entry on 5 March 2026 (or `day` days later) from h:m, lasting `minutes`. */
const entry = (id: string, h: number, minutes: number, day = 0, m = 0): TimeEntry => {
  const start = new Date(2026, 2, 5 + day, h, m).getTime();
  return { id, start, end: start + minutes * 60_000, source: "timer" };
};
const at = (day: number, h: number, m = 0) => new Date(2026, 2, 5 + day, h, m).getTime();

describe("time booked with the task timer", () => {
  const tasks = [
    task("a", { entries: [entry("e1", 8, 60), entry("e2", 9, 30, -1)] }),
    task("b", { entries: [entry("e3", 9, 15)] }),
  ];
  it.each([
    ["sessions of the day, of every task", null, NOW, { [TODAY]: 75, "2026-03-04": 30 }],
    ["and the running stretch up to now", { taskId: "b", startedAt: at(0, 9, 30) }, NOW, { [TODAY]: 105, "2026-03-04": 30 }],
    ["a stretch begun yesterday evening, cut at midnight", { taskId: "a", startedAt: at(-1, 23) }, at(0, 1), { [TODAY]: 135, "2026-03-04": 90 }],
    ["not the stretch of a task that is gone", { taskId: "zzz", startedAt: at(0, 9) }, NOW, { [TODAY]: 75, "2026-03-04": 30 }],
  ])("counts %s", (_name, running, now, want) => {
    const got = timedMinutesByDay(tasks, running, [TODAY, "2026-03-04", "2026-03-06"], now);
    expect(Object.fromEntries(got)).toEqual({ "2026-03-06": 0, ...want });
  });
});
