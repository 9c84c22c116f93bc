/**
 * The statistics figures: the week's days, the last fourteen days, where the time went, the
 * productive hours and the project ranking, and the dashboard's week chart. Time comes from the
 * slices each day counts (`countedSlicesByDay`: the stored slices, and today's usage slices too);
 * beside it, each day's time booked with the task timer (`timedMinutesByDay`).
 */

import { addDays, dateKey, formatDuration, weekStart } from "../../state/dates";
import type { ActivityCategory, AppState, Running, TimeSlice } from "../../state/document";
import type { CountedSlice } from "../../state/sliceEdits";
import { currentPlanDay } from "../../state/planDays";
import { ACTIVITY, activityOf, countedSlicesByDay, timeSplit, type TodayUsage } from "../activity";
import { earnedThisWeek, earnedToday } from "../earnings/earnings";
import { projectFigures } from "../projectRules";
import { timedMinutesByDay } from "./timedTime";

export const WEEKDAY_LABELS = ["一", "二", "三", "四", "五", "六", "日"] as const;

const doneCounts = new WeakMap<AppState["tasks"], Map<string, number>>();

/**
 * Done tasks per day, from one pass over the tasks: a postponed task counts on the day it went
 * to. Worked out once per task list (records are never changed in place).
 */
export function doneByDay(tasks: AppState["tasks"]): Map<string, number> {
  const known = doneCounts.get(tasks);
  if (known) return known;
  const counts = new Map<string, number>();
  doneCounts.set(tasks, counts);
  for (const t of tasks) {
    if (t.status !== "done") continue;
    const day = currentPlanDay(t);
    counts.set(day, (counts.get(day) ?? 0) + 1);
  }
  return counts;
}

export interface DayFigures {
  key: string;
  done: number;
  deep: number;
  comm: number;
  other: number;
  /** Minutes booked with the task timer (its sessions, those added by hand, the running stretch). */
  timed: number;
  slices: CountedSlice[];
}

/** What the day figures are made from; `running` counts up to `now` where given. */
type DaySource = Pick<AppState, "tasks" | "slices" | "logs"> & { running?: Running | null };

function dayFigures(state: DaySource, keys: string[], now: number, done: Map<string, number>, today?: TodayUsage | null): DayFigures[] {
  const byDay = countedSlicesByDay(state.slices, keys, today, state.logs);
  const timed = timedMinutesByDay(state.tasks, state.running, keys, now);
  return keys.map((key) => {
    const slices = byDay.get(key) ?? [];
    const split = timeSplit(slices);
    return { key, done: done.get(key) ?? 0, deep: split.deep, comm: split.comm, other: split.other, timed: timed.get(key) ?? 0, slices };
  });
}

export interface WeekDay extends DayFigures {
  /** 一 … 日 */
  label: string;
  isToday: boolean;
  isFuture: boolean;
}

/** Monday to Sunday of the current week. */
export function weekDays(state: DaySource, now: number, today?: TodayUsage | null, done = doneByDay(state.tasks)): WeekDay[] {
  const todayKey = dateKey(now);
  const keys = Array.from({ length: 7 }, (_, i) => dateKey(addDays(weekStart(now), i)));
  return dayFigures(state, keys, now, done, today).map((d, i) => ({
    ...d,
    label: WEEKDAY_LABELS[i],
    isToday: d.key === todayKey,
    isFuture: d.key > todayKey,
  }));
}

/** "3/5": month and day without leading zeros. */
export const monthDayLabel = (key: string): string => `${Number(key.slice(5, 7))}/${Number(key.slice(8, 10))}`;

/** From 13 days ago to today, oldest first. */
export function fortnightDays(state: DaySource, now: number, today?: TodayUsage | null, done = doneByDay(state.tasks)): DayFigures[] {
  const keys = Array.from({ length: 14 }, (_, i) => dateKey(addDays(now, i - 13)));
  return dayFigures(state, keys, now, done, today);
}

// --- the dashboard's week chart (本周状态) -------------------------------------------------------

export const WEEK_TRACK_PX = 80;
export const WEEK_SCALE_FLOOR_MIN = 60;

export interface WeekColumn {
  key: string;
  label: string;
  isToday: boolean;
  isFuture: boolean;
  /** Segment heights in pixels; all 0 for a day without time, which shows a thin line instead. */
  deepPx: number;
  commPx: number;
  otherPx: number;
  empty: boolean;
  hover: string;
  /** The done count, shown when above 0. */
  done: number;
}

export interface WeekChart {
  /** "完成 {n} 项" */
  doneLine: string;
  columns: WeekColumn[];
  /** "累计 " and the week's deep time. */
  total: string;
  /** "计时 " and the week's timed minutes. */
  timed: string;
}

export function weekChart(days: readonly WeekDay[]): WeekChart {
  const scale = Math.max(WEEK_SCALE_FLOOR_MIN, ...days.map((d) => d.deep + d.comm + d.other));
  const px = (minutes: number) => (minutes / scale) * WEEK_TRACK_PX;
  const done = days.reduce((n, d) => n + d.done, 0);
  const deep = days.reduce((n, d) => n + d.deep, 0);
  const timed = days.reduce((n, d) => n + d.timed, 0);
  return {
    doneLine: `完成 ${done} 项`,
    columns: days.map((d) => ({
      key: d.key,
      label: d.label,
      isToday: d.isToday,
      isFuture: d.isFuture,
      deepPx: px(d.deep),
      commPx: px(d.comm),
      otherPx: px(d.other),
      empty: d.deep + d.comm + d.other === 0,
      hover: `${d.key} 深度 ${formatDuration(d.deep)} / 沟通 ${formatDuration(d.comm)}`,
      done: d.done,
    })),
    total: `累计 ${formatDuration(deep)}`,
    timed: `计时 ${formatDuration(timed)}`,
  };
}

// --- the statistics view -----------------------------------------------------------------------

export const FORTNIGHT_AREA_PX = 96;
export const FULL_DEEP_MIN = 480;

export interface Tile {
  label: string;
  value: string;
  unit?: string;
}

export interface FortnightBar {
  key: string;
  label: string;
  deepPx: number;
  donePx: number;
  hover: string;
}

export interface CategoryRow {
  category: ActivityCategory;
  label: string;
  color: string;
  /** Bar width in per cent of the largest row. */
  width: number;
  duration: string;
}

export interface HourBar {
  hour: number;
  px: number;
  tone: "strong" | "mid" | "low";
  hover: string;
}

export interface RankRow {
  id: string;
  name: string;
  color: string;
  width: number;
  duration: string;
}

export interface StatsModel {
  tiles: Tile[];
  fortnight: FortnightBar[];
  /** What a full-height bar stands for: the largest done count and 480 minutes of deep time. */
  fortnightScale: { done: string; deep: string };
  categories: CategoryRow[];
  /** "深度 {deep} · 沟通 {comm} · 其他 {other}" over the fourteen days. */
  splitLine: string;
  /** "任务计时 {timed}" over the fourteen days. */
  timedLine: string;
  hours: HourBar[];
  ranking: RankRow[];
}

export const MAX_CATEGORY_ROWS = 6;
export const HOUR_AXIS = [0, 6, 12, 18, 23] as const;

/** A light bar for deep time (480 minutes fill the area, more overflows) and a dark one for done tasks. */
export function fortnightBars(days: readonly DayFigures[]): FortnightBar[] {
  const largest = Math.max(1, ...days.map((d) => d.done));
  return days.map((d) => ({
    key: d.key,
    label: monthDayLabel(d.key),
    deepPx: Math.max((d.deep / FULL_DEEP_MIN) * FORTNIGHT_AREA_PX, 2),
    donePx: Math.max((d.done / largest) * FORTNIGHT_AREA_PX, 2),
    hover: `${monthDayLabel(d.key)} 完成 ${d.done} 项 · 深度 ${formatDuration(d.deep)}`,
  }));
}

/** Minutes per category, largest first, at most six rows; idle shows as its own row only. */
export function categoryRows(slices: readonly Pick<TimeSlice, "start" | "end" | "category">[]): CategoryRow[] {
  const sums = new Map<ActivityCategory, number>();
  for (const s of slices) {
    const c = activityOf(s.category);
    sums.set(c, (sums.get(c) ?? 0) + (s.end - s.start) / 60000);
  }
  const rows = [...sums].sort((a, b) => b[1] - a[1]).slice(0, MAX_CATEGORY_ROWS);
  const largest = Math.max(1, ...rows.map(([, m]) => m));
  return rows.map(([c, m]) => ({ category: c, label: ACTIVITY[c].label, color: ACTIVITY[c].color, width: (m / largest) * 100, duration: formatDuration(m) }));
}

/** Non-idle minutes by the local hour each slice starts in (a slice counts wholly to that hour). */
export function hourMinutes(slices: readonly Pick<TimeSlice, "start" | "end" | "category">[]): number[] {
  const hours = Array.from({ length: 24 }, () => 0);
  for (const s of slices) {
    if (s.category === "idle") continue;
    hours[new Date(s.start).getHours()] += (s.end - s.start) / 60000;
  }
  return hours;
}

export function hourBars(slices: readonly Pick<TimeSlice, "start" | "end" | "category">[]): HourBar[] {
  const minutes = hourMinutes(slices);
  const largest = Math.max(1, ...minutes);
  return minutes.map((m, hour) => ({
    hour,
    px: Math.max((m / largest) * 100, 2),
    tone: m > 0.66 * largest ? "strong" : m > 0.33 * largest ? "mid" : "low",
    hover: `${hour}:00 · ${formatDuration(m)}`,
  }));
}

/** Projects by their whole history's timed minutes (the running stretch too), largest first. */
export function projectRanking(state: Pick<AppState, "projects" | "tasks" | "running">, now: number): RankRow[] {
  const rows = projectFigures(state, now).sort((a, b) => b.spentMin - a.spentMin);
  const largest = Math.max(1, ...rows.map((r) => r.spentMin));
  return rows.map((r) => ({
    id: r.project.id,
    name: r.project.name,
    color: r.project.color,
    width: (r.spentMin / largest) * 100,
    duration: formatDuration(r.spentMin),
  }));
}

export function statsModel(state: AppState, now: number, today?: TodayUsage | null): StatsModel {
  const done = doneByDay(state.tasks);
  const week = weekDays(state, now, today, done);
  const days = fortnightDays(state, now, today, done);
  const slices = days.flatMap((d) => d.slices);
  const split = timeSplit(slices);
  return {
    tiles: [
      { label: "本周完成", value: String(week.reduce((n, d) => n + d.done, 0)), unit: "项" },
      { label: "本周深度", value: formatDuration(week.reduce((n, d) => n + d.deep, 0)) },
      { label: "今日已赚", value: `¥${Math.round(earnedToday(now, state.settings))}` },
      { label: "本周已赚", value: `¥${Math.round(earnedThisWeek(now, state.settings))}` },
    ],
    fortnight: fortnightBars(days),
    fortnightScale: { done: `${Math.max(1, ...days.map((d) => d.done))} 项`, deep: formatDuration(FULL_DEEP_MIN) },
    categories: categoryRows(slices),
    splitLine: `深度 ${formatDuration(split.deep)} · 沟通 ${formatDuration(split.comm)} · 其他 ${formatDuration(split.other)}`,
    timedLine: `任务计时 ${formatDuration(days.reduce((n, d) => n + d.timed, 0))}`,
    hours: hourBars(slices),
    ranking: projectRanking(state, now),
  };
}
