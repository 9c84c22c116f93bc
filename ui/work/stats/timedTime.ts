/**
 * Time booked with the task timer, per day: the timer's sessions and the ones added by hand, as
 * the user corrected them (the tasks' entries), and the running stretch up to now, cut at local
 * midnight. It sits beside the sampled deep / communication / other split and never changes it:
 * the two measure different things (what the user booked, what was in the foreground), may cover
 * the same minutes, and each figure says which it is.
 */

import { addDays, parseDateKey } from "../../state/dates";
import type { Running, Task } from "../../state/document";
import { entriesByDay } from "../../state/timeEntries";

/** Where each kind of time comes from, as the views say it. */
export const TIME_SOURCES = {
  sampled: "深度、沟通、其他：前台程序采样（桌面版每 10 秒一次，保留 7 天）",
  timed: "计时：任务计时器和补记的时段",
} as const;

/** The running stretch's minutes on day `key` (the part of it between that day's midnights). */
function runningOn(running: Running | null | undefined, tasks: readonly Task[], key: string, now: number): number {
  if (!running || running.startedAt >= now || !tasks.some((t) => t.id === running.taskId)) return 0;
  const from = parseDateKey(key).getTime();
  const to = addDays(parseDateKey(key), 1).getTime();
  const start = Math.max(from, running.startedAt);
  const end = Math.min(to, now);
  return end > start ? (end - start) / 60000 : 0;
}

/** Timed minutes of each day (date key), fractional; 0 for a day without any. */
export function timedMinutesByDay(tasks: readonly Task[], running: Running | null | undefined, keys: readonly string[], now: number): Map<string, number> {
  const entries = entriesByDay(tasks);
  return new Map(keys.map((key) => {
    let minutes = runningOn(running, tasks, key, now);
    for (const e of entries.get(key) ?? []) minutes += Math.max(0, e.end - e.start) / 60000;
    return [key, minutes];
  }));
}

export const timedMinutes = (tasks: readonly Task[], running: Running | null | undefined, key: string, now: number): number =>
  timedMinutesByDay(tasks, running, [key], now).get(key) ?? 0;
