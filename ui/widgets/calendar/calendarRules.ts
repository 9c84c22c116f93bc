/** What the plan calendar shows for a month and a day; the views only draw these. */

import { dateKey, formatClock, parseDateKey } from "../../state/dates";
import type { DayLog, Note, Task } from "../../state/document";
import { currentPlanDay, postponedDays, tasksOfDay, tasksOfDays } from "../../state/planDays";
import { yearOf } from "../../state/workdays";
import type { AlmanacFacts } from "./almanac";
import { isRestDay, scheduleNote, scheduleOf, weekdayIndex, type DayStatus, type Schedule } from "./holidays";

export interface MonthRef {
  year: number;
  /** 1 … 12 */
  month: number;
}

const pad2 = (n: number) => String(n).padStart(2, "0");

export function monthOfKey(key: string): MonthRef {
  return { year: Number(key.slice(0, 4)), month: Number(key.slice(5, 7)) };
}

export function shiftMonth(m: MonthRef, delta: number): MonthRef {
  const d = new Date(m.year, m.month - 1 + delta, 1);
  return { year: d.getFullYear(), month: d.getMonth() + 1 };
}

export const monthTitle = (m: MonthRef): string => `${m.year} 年 ${m.month} 月`;
export const monthPrefix = (m: MonthRef): string => `${m.year}-${pad2(m.month)}`;

/**
 * The month in rows of seven, Monday first: null for the empty cells before the 1st and after
 * the last day, a date key for every day.
 */
export function monthCells(m: MonthRef): (string | null)[] {
  const days = new Date(m.year, m.month, 0).getDate();
  const lead = weekdayIndex(`${monthPrefix(m)}-01`);
  const cells: (string | null)[] = Array.from({ length: lead }, () => null);
  for (let d = 1; d <= days; d++) cells.push(`${monthPrefix(m)}-${pad2(d)}`);
  while (cells.length % 7) cells.push(null);
  return cells;
}

/** The day before, on the local calendar. */
export function dayBefore(key: string): string {
  return shiftDay(key, -1);
}

export function shiftDay(key: string, days: number): string {
  const d = parseDateKey(key);
  return dateKey(new Date(d.getFullYear(), d.getMonth(), d.getDate() + days));
}

const WEEKDAY_CHARS = ["一", "二", "三", "四", "五", "六", "日"];
export const WEEKDAY_HEADS: readonly string[] = WEEKDAY_CHARS;
export const weekdayChar = (key: string): string => WEEKDAY_CHARS[weekdayIndex(key)];

export type LabelKind = "festival" | "term" | "lunar";

/** The cell's second line: festival, else solar term, else the lunar day (初一: the month's name). */
export function cellLabel(facts: AlmanacFacts | null): { text: string; kind: LabelKind } | null {
  if (!facts) return null;
  if (facts.festivals.length) return { text: facts.festivals[0], kind: "festival" };
  if (facts.solarTerm) return { text: facts.solarTerm, kind: "term" };
  return { text: facts.lunarDay === "初一" ? facts.lunarMonth : facts.lunarDay, kind: "lunar" };
}

export interface DayFigures {
  total: number;
  done: number;
  spentMin: number;
}

/**
 * Tasks grouped by the days they are on: how many, how many done, minutes spent. A postponed
 * task counts on each of its days, as it stood there; its minutes count on the day it is
 * planned for now.
 */
export function taskFigures(tasks: readonly Task[]): Map<string, DayFigures> {
  const byDate = new Map<string, DayFigures>();
  const add = (key: string, t: Task) => {
    const f = byDate.get(key) ?? { total: 0, done: 0, spentMin: 0 };
    const current = key === currentPlanDay(t);
    byDate.set(key, {
      total: f.total + 1,
      done: f.done + (current && t.status === "done" ? 1 : 0),
      spentMin: f.spentMin + (current ? t.spentMin || 0 : 0),
    });
  };
  for (const t of tasks) {
    add(t.planDate, t);
    for (const d of postponedDays(t)) if (d !== t.planDate) add(d, t);
  }
  return byDate;
}

export const donePercent = (f: DayFigures): number => (f.total ? Math.round((f.done / f.total) * 100) : 0);

/** "本月 N 项任务 · 完成 M": the tasks planned in the shown month, each once (as on its last day there). */
export function monthStats(tasks: readonly Task[], m: MonthRef): { planned: number; done: number } {
  const prefix = monthPrefix(m);
  const inMonth = tasksOfDays(tasks, (key) => key.startsWith(prefix));
  return { planned: inMonth.length, done: inMonth.filter(({ task }) => task.status === "done").length };
}

export type CellBackground = "selected" | "tasks" | "rest" | "none";

export interface CellModel {
  key: string;
  day: number;
  isToday: boolean;
  rest: boolean;
  /** "休" or "班" for days in the holiday tables, with the holiday's name; `projected` in a year not yet published. */
  badge: { text: "休" | "班"; title: string; projected: boolean } | null;
  todayBadge: boolean;
  hasLog: boolean;
  label: ReturnType<typeof cellLabel>;
  figures: DayFigures | null;
  /** The third line without tasks. */
  idleText: "休息" | "—";
  background: CellBackground;
}

export interface CellContext {
  today: string;
  selected: string;
  status: DayStatus | null;
  /** What is known of the day's year; published unless given. */
  schedule?: Schedule;
  facts: AlmanacFacts | null;
  figures: DayFigures | undefined;
  hasLog: boolean;
}

export function cellModel(key: string, c: CellContext): CellModel {
  const rest = isRestDay(key, c.status);
  const isToday = key === c.today;
  const projected = c.schedule === "projected";
  const badge = c.status
    ? { text: c.status.kind === "off" ? ("休" as const) : ("班" as const), title: projected ? `${c.status.name}（预计）` : c.status.name, projected }
    : null;
  const figures = c.figures && c.figures.total > 0 ? c.figures : null;
  return {
    key,
    day: Number(key.slice(8, 10)),
    isToday,
    rest,
    badge,
    todayBadge: isToday && !badge,
    hasLog: c.hasLog,
    label: cellLabel(c.facts),
    figures,
    idleText: rest ? "休息" : "—",
    background: key === c.selected ? "selected" : figures ? "tasks" : rest ? "rest" : "none",
  };
}

export interface DayKind {
  /** "放假 · 名", "补班 · 名", "周末休息" or "工作日", with " · 预计" in a projected year; or "暂无 {year} 年放假安排". */
  text: string;
  /** The hover text of a projected or unknown year. */
  note: string | null;
}

/**
 * The detail chip of a day. In a year whose holidays nobody knows, a weekday is not called a
 * working day: it may be 春节.
 */
export function dayKind(key: string, status: DayStatus | null, schedule: Schedule = scheduleOf(yearOf(key))): DayKind {
  const year = yearOf(key);
  const note = scheduleNote(year, schedule);
  if (schedule === "unknown") return { text: `暂无 ${year} 年放假安排`, note };
  const text = status ? `${status.kind === "off" ? "放假" : "补班"} · ${status.name}` : isRestDay(key, null) ? "周末休息" : "工作日";
  return { text: schedule === "projected" ? `${text} · 预计` : text, note };
}

/** The grid footer's word on the shown month's year, when its holidays are projected or unknown. */
export function monthScheduleNote(m: MonthRef, schedule: Schedule = scheduleOf(m.year)): { text: string; note: string } | null {
  const note = scheduleNote(m.year, schedule);
  if (!note) return null;
  return { text: schedule === "projected" ? `${m.year} 年放假安排为预计` : `暂无 ${m.year} 年放假安排`, note };
}

/** The day's tasks, as they stood that day: not done first, then done; oldest first within each. */
export function dayTasks(tasks: readonly Task[], key: string): Task[] {
  const mine = tasksOfDay(tasks, key);
  const byAge = (a: Task, b: Task) => a.createdAt - b.createdAt;
  return [...mine.filter((t) => t.status !== "done").sort(byAge), ...mine.filter((t) => t.status === "done").sort(byAge)];
}

export interface DayLogView {
  text: string | null;
  clockIn: string | null;
  clockOut: string | null;
  notes: number;
}

/** The "当天日志" block: the final text, else the generated one, the clock times and the notes. */
export function dayLogView(log: DayLog | undefined, notes: readonly Note[], key: string): DayLogView {
  const text = (log?.finalSummary ?? "").trim() || (log?.autoSummary ?? "").trim() || null;
  const time = (v: number | null | undefined) => (typeof v === "number" && Number.isFinite(v) ? formatClock(v) : null);
  return {
    text,
    clockIn: time(log?.clockIn),
    clockOut: time(log?.clockOut),
    notes: notes.filter((n) => dateKey(n.createdAt) === key).length,
  };
}
