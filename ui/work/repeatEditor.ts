/**
 * The task editor's due and repeat fields: what they show for a plain task, a series and one of
 * its occurrences, and what saving them calls. The draft keeps them as typed; the rules of
 * state/due.ts and state/repeat.ts decide.
 */

import { addDays, dateKey, formatDayLabel, parseDateKey } from "../state/dates";
import type { Task } from "../state/document";
import type { Due } from "../state/due";
import { nextOccurrence, repeatText, type RepeatKind, type RepeatRule } from "../state/repeat";
import { weekdayIndex } from "../state/workdays";

/** What the editor edits: a task of the plan, a series, or one occurrence of a series. */
export type EditorMode = "plain" | "series" | "occurrence";

/** An occurrence's edit: this one alone, or the whole series (this one too). */
export type EditScope = "one" | "series";

export interface RepeatDraft {
  kind: RepeatKind;
  weekdays: number[];
  /** As typed: digits only. */
  monthDay: string;
  every: string;
  skipHolidays: boolean;
}

export const REPEAT_CHOICES: readonly { kind: RepeatKind | "none"; label: string }[] = [
  { kind: "none", label: "不重复" },
  { kind: "workdays", label: "每个工作日" },
  { kind: "weekly", label: "每周" },
  { kind: "monthly", label: "每月" },
  { kind: "interval", label: "每隔几天" },
];
export const WEEKDAY_CHIPS = ["一", "二", "三", "四", "五", "六", "日"] as const;

export function editorMode(task: Task | null, tasks: readonly Task[]): EditorMode {
  if (!task) return "plain";
  if (task.repeat) return "series";
  return seriesOf(task, tasks) ? "occurrence" : "plain";
}

/** The series an occurrence belongs to, while that series still exists. */
export function seriesOf(task: Task, tasks: readonly Task[]): Task | null {
  const id = task.series?.id;
  return id ? (tasks.find((t) => t.id === id && t.repeat) ?? null) : null;
}

/** A repeat choice made from the day the task is planned for (its weekday, its day of the month). */
export function repeatDraftFor(kind: RepeatKind, planDate: string, today: string): RepeatDraft {
  const day = planDate || today;
  return { kind, weekdays: [weekdayIndex(day)], monthDay: String(Number(day.slice(8))), every: "2", skipHolidays: true };
}

export function repeatDraftOf(rule: RepeatRule): RepeatDraft {
  return { kind: rule.kind, weekdays: [...rule.weekdays], monthDay: String(rule.monthDay), every: String(rule.every), skipHolidays: rule.skipHolidays };
}

const clampNumber = (text: string, min: number, max: number): number => Math.min(max, Math.max(min, Math.round(Number(text) || min)));

/** The rule a draft stands for, from `start` on. */
export function ruleOf(d: RepeatDraft, start: string): RepeatRule {
  return {
    kind: d.kind,
    weekdays: [...new Set(d.weekdays)].sort((a, b) => a - b),
    monthDay: clampNumber(d.monthDay, 1, 31),
    every: clampNumber(d.every, 1, 365),
    start,
    skipHolidays: d.skipHolidays,
  };
}

/** A weekly rule needs a day; the others are always whole. */
export const repeatComplete = (d: RepeatDraft | null): boolean => !d || d.kind !== "weekly" || d.weekdays.length > 0;

/** The draft's due: a day and a time, a day alone, or none. A time without a day is due on the planned day. */
export function dueOfDraft(date: string, time: string, planDate: string): Due | null {
  const day = date || (time ? planDate : "");
  return day ? { date: day, time } : null;
}

export const tomorrowOf = (today: string): string => dateKey(addDays(parseDateKey(today), 1));

/**
 * "下一次：3月9日 周一", or why none comes: the first day of the rule from `start` on, and not
 * before `from` (a series that exists already has made today's; it asks from tomorrow).
 */
export function nextText(d: RepeatDraft, start: string, from: string, today = from): string {
  if (!repeatComplete(d)) return "至少选一天";
  const next = nextOccurrence(ruleOf(d, start), from);
  if (!next) return "一年内都排不上";
  return `下一次：${dayName(next, today)}`;
}

/** 今天, 明天, or 3月9日 周一. */
export const dayName = (key: string, today: string): string =>
  key === today ? "今天" : key === tomorrowOf(today) ? "明天" : formatDayLabel(parseDateKey(key));

/** What an occurrence's editor says of its series. */
export const occurrenceLine = (series: Task): string => `「${repeatText(series.repeat!)}」重复里的一次`;
