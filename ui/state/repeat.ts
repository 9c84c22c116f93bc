/**
 * Repeating tasks (重复任务). A series is a task record that carries the rule (`repeat`) and the
 * fields every occurrence starts with; it is planned on no day itself. Its occurrences are
 * ordinary tasks that name their series and day (`series`), made when their day comes by one rule
 * (`dueOccurrences`) that the main window runs at load, at midnight and when tasks change. The
 * rule is idempotent: an occurrence's id comes from the series' id and the day, so two windows
 * or two computers make the same record, which the cloud sync's per-record rule merges into one,
 * and a day whose occurrence was deleted (its tombstone in the sync book) is never made again.
 */

import { addDays, dateKey, parseDateKey } from "./dates";
import type { Due } from "./due";
import type { Task } from "./document";
import { markKey, markOf, syncOf, type SyncBook } from "./syncBook";
import { isWorkingDay, tableDayStatus, weekdayIndex, type StatusOf } from "./workdays";

export type RepeatKind = "workdays" | "weekly" | "monthly" | "interval";

export interface RepeatRule {
  /** 每个工作日 (holidays and 调休 as the working-day table says), 每周, 每月, 每隔 N 天. */
  kind: RepeatKind;
  /** Weekly: the days, 0 Monday … 6 Sunday. */
  weekdays: number[];
  /** Monthly: the day of the month, 1 to 31; a month without it has it on its last day. */
  monthDay: number;
  /** Interval: every this many days, counted from `start`. */
  every: number;
  /** The first day an occurrence may fall on. */
  start: string;
  /** Weekly, monthly and interval: no occurrence on a public holiday (a day off of the table). */
  skipHolidays: boolean;
}

/** An occurrence's series and the day it belongs to (which its planned day may leave later). */
export interface SeriesLink {
  id: string;
  day: string;
}

export const KINDS: readonly RepeatKind[] = ["workdays", "weekly", "monthly", "interval"];
export const MAX_EVERY = 365;
/** How far back the rule looks for a series' latest day: more than any month or holiday break. */
const LOOK_BACK_DAYS = 400;

const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;
const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);
const whole = (v: unknown, min: number, max: number, fallback: number): number =>
  typeof v === "number" && Number.isInteger(v) && v >= min && v <= max ? v : fallback;

/** A stored rule made whole (its unknown keys kept); null when it is no rule at all. */
export function asRepeatRule(value: unknown): RepeatRule | null {
  if (!isRecord(value) || typeof value.kind !== "string") return null;
  const days = Array.isArray(value.weekdays) ? value.weekdays.filter((d): d is number => Number.isInteger(d) && d >= 0 && d <= 6) : [];
  return {
    ...value,
    // A kind of a later version is kept as it is; this version makes no occurrences of it.
    kind: value.kind as RepeatKind,
    weekdays: [...new Set(days)].sort((a, b) => a - b),
    monthDay: whole(value.monthDay, 1, 31, 1),
    every: whole(value.every, 1, MAX_EVERY, 1),
    start: typeof value.start === "string" && DATE_KEY.test(value.start) ? value.start : "",
    skipHolidays: value.skipHolidays !== false,
  };
}

export function asSeriesLink(value: unknown): SeriesLink | null {
  if (!isRecord(value) || typeof value.id !== "string" || !value.id || typeof value.day !== "string" || !DATE_KEY.test(value.day)) return null;
  return { id: value.id, day: value.day };
}

/** Whole calendar days from `a` to `b` (local dates; summer time does not count). */
function daysBetween(a: string, b: string): number {
  const [x, y] = [parseDateKey(a), parseDateKey(b)];
  return Math.round((Date.UTC(y.getFullYear(), y.getMonth(), y.getDate()) - Date.UTC(x.getFullYear(), x.getMonth(), x.getDate())) / 86_400_000);
}

const lastDayOfMonth = (key: string): number => {
  const d = parseDateKey(key);
  return new Date(d.getFullYear(), d.getMonth() + 1, 0).getDate();
};

/** Whether the series has an occurrence on `key`. */
export function occursOn(rule: RepeatRule, key: string, statusOf: StatusOf = tableDayStatus): boolean {
  if (!rule.start || key < rule.start) return false;
  let fits: boolean;
  switch (rule.kind) {
    case "workdays":
      return isWorkingDay(key, statusOf);
    case "weekly":
      fits = rule.weekdays.includes(weekdayIndex(key));
      break;
    case "monthly":
      fits = Number(key.slice(8)) === Math.min(rule.monthDay, lastDayOfMonth(key));
      break;
    case "interval":
      fits = daysBetween(rule.start, key) % rule.every === 0;
      break;
    default:
      return false;
  }
  return fits && !(rule.skipHolidays && statusOf(key)?.kind === "off");
}

/** The series' last day on or before `today`; null when it has none yet. */
export function latestOccurrence(rule: RepeatRule, today: string, statusOf: StatusOf = tableDayStatus): string | null {
  const from = parseDateKey(today);
  for (let n = 0; n <= LOOK_BACK_DAYS; n++) {
    const key = dateKey(addDays(from, -n));
    if (key < rule.start) return null;
    if (occursOn(rule, key, statusOf)) return key;
  }
  return null;
}

/** The series' first day on or after `from`; null when none comes within a year and a bit. */
export function nextOccurrence(rule: RepeatRule, from: string, statusOf: StatusOf = tableDayStatus): string | null {
  const start = parseDateKey(from > rule.start ? from : rule.start || from);
  for (let n = 0; n <= LOOK_BACK_DAYS; n++) {
    const key = dateKey(addDays(start, n));
    if (occursOn(rule, key, statusOf)) return key;
  }
  return null;
}

const WEEKDAY_NAMES = ["一", "二", "三", "四", "五", "六", "日"];

/** "每个工作日", "每周一、四", "每月 31 日", "每隔 3 天", "每天". */
export function repeatText(rule: RepeatRule): string {
  switch (rule.kind) {
    case "workdays":
      return "每个工作日";
    case "weekly":
      return rule.weekdays.length === 7 ? "每周每天" : `每周${rule.weekdays.map((d) => WEEKDAY_NAMES[d]).join("、")}`;
    case "monthly":
      return `每月 ${rule.monthDay} 日`;
    case "interval":
      return rule.every === 1 ? "每天" : `每隔 ${rule.every} 天`;
    default:
      return "重复";
  }
}

export const isSeries = (t: Pick<Task, "repeat">): boolean => !!t.repeat;

/** The tasks of the plan: everything but the series, which are planned on no day themselves. */
export function planTasks<T extends Pick<Task, "repeat">>(tasks: readonly T[]): T[] {
  return tasks.some(isSeries) ? tasks.filter((t) => !isSeries(t)) : (tasks as T[]);
}

/** The id of a series' occurrence on a day: the same on every computer. */
export const occurrenceId = (seriesId: string, day: string): string => `${seriesId}_${day.replaceAll("-", "")}`;

/** The fields an occurrence takes from its series (also what editing the whole series changes). */
export function seriesFields(series: Task, day: string): Pick<Task, "title" | "note" | "projectId" | "groupId" | "priority" | "estimateMin" | "due"> {
  return {
    title: series.title,
    note: series.note,
    projectId: series.projectId,
    groupId: series.groupId,
    priority: series.priority,
    estimateMin: series.estimateMin,
    due: series.due?.time ? ({ date: day, time: series.due.time } satisfies Due) : null,
  };
}

/** The occurrence of `series` on `day`, as it starts. */
export function occurrenceOf(series: Task, day: string, now: number): Task {
  return {
    id: occurrenceId(series.id, day),
    ...seriesFields(series, day),
    status: "todo",
    isTop3: false,
    planDate: day,
    spentMin: 0,
    postponeCount: 0,
    postponedTo: [],
    createdAt: now,
    updatedAt: now,
    doneAt: null,
    subtasks: series.subtasks.map((s) => ({ ...s, done: false })),
    repeat: null,
    series: { id: series.id, day },
  };
}

/**
 * The occurrences that should exist by `today` and do not: for each series its latest day on or
 * before today (a day missed while the program was not running still comes, once; older missed
 * days do not pile up). None where the series already has that day (by id, or a task linked to
 * it on that day) or where that occurrence was deleted (a tombstone in the sync book).
 */
export function dueOccurrences(state: { tasks: readonly Task[]; sync?: SyncBook }, today: string, now: number, statusOf: StatusOf = tableDayStatus): Task[] {
  // The occurrence each series wants by today, by its id.
  const wanted = new Map<string, { series: Task; day: string }>();
  const book = syncOf(state);
  for (const s of state.tasks) {
    if (!s.repeat) continue;
    const day = latestOccurrence(s.repeat, today, statusOf);
    if (day === null) continue;
    const id = occurrenceId(s.id, day);
    if (!markOf(book, markKey("task", id))?.gone) wanted.set(id, { series: s, day });
  }
  // Those that exist are struck off, newest tasks first: the day's occurrences were added last.
  for (let i = state.tasks.length - 1; i >= 0 && wanted.size > 0; i--) {
    const t = state.tasks[i];
    wanted.delete(t.id);
    if (t.series) wanted.delete(occurrenceId(t.series.id, t.series.day));
  }
  return [...wanted.values()].map(({ series, day }) => occurrenceOf(series, day, now));
}

/**
 * The first day of a series made from a task planned for `planDay` at `today`: the day after
 * the task's own (it stays the series' first), and never before today.
 */
export function seriesStartFrom(planDay: string, today: string): string {
  if (!planDay) return today;
  const after = dateKey(addDays(parseDateKey(planDay), 1));
  return after > today ? after : today;
}
