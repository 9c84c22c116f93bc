/** What the logs view lists, says and exports: the day list, the clock line, the weekly report and the files. */

import { addDays, dateKey, formatClock, formatDurationZh, parseDateKey, weekStart } from "../../state/dates";
import { weekKeys, weekTasks, weekText } from "../../state/dayText";
import { postponedDays, tasksOfDay } from "../../state/planDays";
import type { AppState, DayLog, Task } from "../../state/document";
import { countedSlicesByDay, timeSplit, type TodayUsage } from "../activity";
import { timedMinutesByDay } from "../stats/timedTime";

export const MAX_DAYS = 21;
export const RECENT_WEEKS = 5;

export interface DayEntry {
  key: string;
  /** MM-DD */
  label: string;
  isToday: boolean;
  /** A log is kept for the day. */
  logged: boolean;
}

/**
 * Every day the document knows of (day records, planned tasks, stored slices), newest first,
 * at most 21. Today is always among them, so there is a day to write in after a quiet restart.
 */
export function dayList(state: AppState, today: string): DayEntry[] {
  const keys = new Set<string>([today, ...Object.keys(state.logs)]);
  for (const t of state.tasks) {
    if (t.planDate) keys.add(t.planDate);
    for (const d of postponedDays(t)) keys.add(d);
  }
  for (const s of state.slices) keys.add(dateKey(s.start));
  const newest = [...keys].sort((a, b) => (a < b ? 1 : a > b ? -1 : 0)).slice(0, MAX_DAYS);
  // Many days planned ahead would push today out of the list: it then takes the last place.
  if (!newest.includes(today)) newest[newest.length - 1] = today;
  return newest.map((key) => ({ key, label: key.slice(5), isToday: key === today, logged: (state.logs[key]?.finalSummary ?? "") !== "" }));
}

/** "上班 09:02 · 下班 19:47 · 加班 107 分", or "无打卡" first when there is no clock-in. */
export function clockLine(day: DayLog | undefined): string {
  let line = day?.clockIn ? `上班 ${formatClock(day.clockIn)}` : "无打卡";
  if (day?.clockOut) line += ` · 下班 ${formatClock(day.clockOut)}`;
  if (day?.overtimeMin) line += ` · 加班 ${day.overtimeMin} 分`;
  return line;
}

/**
 * How a day's log stands to the day's tasks as they are now (`fresh`, the day text): null while
 * it is up to date, never generated or not written; "stale" when it is the generated text of
 * tasks that have changed since and the user has not touched it; "edited" when the user has
 * changed it and the tasks changed since it was generated.
 */
export type LogDrift = "stale" | "edited" | null;

export function logDrift(day: Pick<DayLog, "autoSummary" | "finalSummary"> | undefined, fresh: string): LogDrift {
  const generated = day?.autoSummary ?? "";
  const log = day?.finalSummary ?? "";
  if (generated === "" || generated === fresh || log === "" || log === fresh) return null;
  return log === generated ? "stale" : "edited";
}

/** What taking the fresh day text stores: the log and, as the text last generated, the same. */
export const freshLogChanges = (fresh: string): Pick<DayLog, "autoSummary" | "finalSummary"> => ({ autoSummary: fresh, finalSummary: fresh });

export function doneTasksOf(state: AppState, key: string): Task[] {
  return tasksOfDay(state.tasks, key).filter((t) => t.status === "done");
}

/**
 * The week text and the week's facts: done tasks and the deep and communication time of the
 * stored slices, with today's usage slices when today lies in the week, and the time booked with
 * the task timer (when there is any).
 */
export function weeklyReport(state: AppState, date: Date | number, today?: TodayUsage | null, now = Date.now()): string {
  const keys = weekKeys(date);
  const done = weekTasks(state, date).filter(({ task }) => task.status === "done").length;
  const split = timeSplit([...countedSlicesByDay(state.slices, keys, today, state.logs).values()].flat());
  const facts = `本周完成 ${done} 项，深度工作 ${formatDurationZh(split.deep)}、沟通协作 ${formatDurationZh(split.comm)}。`;
  // The timer's sessions are told beside the sampled time, in a sentence of their own.
  let timed = 0;
  for (const m of timedMinutesByDay(state.tasks, state.running, keys, now).values()) timed += m;
  const booked = timed >= 1 ? `任务计时共 ${formatDurationZh(timed)}。` : "";
  return `${weekText(state, date)}\n\n${facts}${booked}`;
}

export interface WeekEntry {
  key: string;
  stored: boolean;
}

/** This week and the four before it, by their Monday keys. */
export function recentWeeks(state: AppState, now: number): WeekEntry[] {
  const monday = weekStart(now);
  return Array.from({ length: RECENT_WEEKS }, (_, i) => {
    const key = dateKey(addDays(monday, -7 * i));
    return { key, stored: key in state.weeklyLogs };
  });
}

export interface ExportFile {
  name: string;
  content: string;
  /** False for a format that allows no byte-order mark in front (iCalendar). */
  withMark?: boolean;
}

export function dailyExport(key: string, log: string): ExportFile {
  return { name: `${key}-工作日志.md`, content: `# ${key} 工作日志\n\n${log}\n` };
}

export function weeklyExport(weekKey: string, text: string): ExportFile {
  return { name: `${weekKey}-工作周报.md`, content: `# ${weekKey} 起这一周 工作周报\n\n${text}\n` };
}

/** The text a chosen week puts into the editor: its stored report, or a fresh one (not saved). */
export function chosenWeekText(state: AppState, weekKey: string, today?: TodayUsage | null): string {
  return state.weeklyLogs[weekKey] ?? weeklyReport(state, parseDateKey(weekKey), today);
}
