/**
 * Reports of any range (按时间段看): this week, last week, this month or days the user picks,
 * with per-project and per-category totals and a comparison with the range before. Beside the
 * statistics' fixed views; every figure counts the corrected slices and the timed sessions.
 */

import { addDays, dateKey, formatDuration, parseDateKey, weekStart } from "../../state/dates";
import type { ActivityCategory, AppState } from "../../state/document";
import type { CountedSlice } from "../../state/sliceEdits";
import { entriesByDay, tasksById } from "../../state/timeEntries";
import { ACTIVITY, activityOf, countedSlicesByDay, timeSplit, type TodayUsage } from "../activity";
import { doneByDay } from "./statsRules";

export type RangeKind = "thisWeek" | "lastWeek" | "thisMonth" | "custom";

export const RANGE_KINDS: readonly { kind: RangeKind; label: string; previous: string }[] = [
  { kind: "thisWeek", label: "本周", previous: "上周" },
  { kind: "lastWeek", label: "上周", previous: "上上周" },
  { kind: "thisMonth", label: "本月", previous: "上月" },
  { kind: "custom", label: "自定义", previous: "前一段" },
];

/** The longest range a report covers. */
export const MAX_RANGE_DAYS = 366;

/** A range of whole days, `from` to `to` inclusive, as date keys. */
export interface DayRange {
  from: string;
  to: string;
}

const shift = (key: string, days: number) => dateKey(addDays(parseDateKey(key), days));
const daysBetween = (from: string, to: string) => Math.round((parseDateKey(to).getTime() - parseDateKey(from).getTime()) / 86_400_000);

/** A picked range in order, at most a year long (counted from its start). */
export function customRange(a: string, b: string): DayRange {
  const [from, to] = a <= b ? [a, b] : [b, a];
  return daysBetween(from, to) < MAX_RANGE_DAYS ? { from, to } : { from, to: shift(from, MAX_RANGE_DAYS - 1) };
}

export function rangeOf(kind: RangeKind, now: number, custom: DayRange): DayRange {
  const monday = dateKey(weekStart(now));
  if (kind === "thisWeek") return { from: monday, to: shift(monday, 6) };
  if (kind === "lastWeek") return { from: shift(monday, -7), to: shift(monday, -1) };
  if (kind === "thisMonth") {
    const d = new Date(now);
    return { from: dateKey(new Date(d.getFullYear(), d.getMonth(), 1)), to: dateKey(new Date(d.getFullYear(), d.getMonth() + 1, 0)) };
  }
  return customRange(custom.from, custom.to);
}

/** The range before: the week before a week, the month before a month, as many days before days. */
export function previousRange(kind: RangeKind, range: DayRange): DayRange {
  if (kind === "thisMonth") {
    const first = parseDateKey(range.from);
    return { from: dateKey(new Date(first.getFullYear(), first.getMonth() - 1, 1)), to: dateKey(new Date(first.getFullYear(), first.getMonth(), 0)) };
  }
  const length = daysBetween(range.from, range.to) + 1;
  return { from: shift(range.from, -length), to: shift(range.from, -1) };
}

export function rangeKeys(range: DayRange): string[] {
  return Array.from({ length: daysBetween(range.from, range.to) + 1 }, (_, i) => shift(range.from, i));
}

/** "3月2日–3月8日", with the year in front when the range does not lie in `thisYear`. */
export function rangeLabel(range: DayRange, thisYear: number): string {
  const part = (key: string, withYear: boolean) => `${withYear ? `${Number(key.slice(0, 4))}年` : ""}${Number(key.slice(5, 7))}月${Number(key.slice(8, 10))}日`;
  const other = Number(range.from.slice(0, 4)) !== thisYear || Number(range.to.slice(0, 4)) !== thisYear;
  return range.from === range.to ? part(range.from, other) : `${part(range.from, other)}–${part(range.to, other && range.to.slice(0, 4) !== range.from.slice(0, 4))}`;
}

/** The key of time that went to no project. */
export const NO_PROJECT = "";

export interface RangeTotals {
  done: number;
  /** Minutes of the timer's sessions and those added by hand. */
  timed: number;
  deep: number;
  comm: number;
  other: number;
  categories: Map<ActivityCategory, number>;
  /** Minutes per project id (NO_PROJECT for tasks without one): sessions and the sampled time given to it, overlaps once. */
  projects: Map<string, number>;
}

type Span = [number, number];

/** Minutes covered by spans, each moment once. */
function coveredMinutes(spans: Span[]): number {
  spans.sort((a, b) => a[0] - b[0]);
  let total = 0;
  let [from, to] = [-Infinity, -Infinity];
  for (const [s, e] of spans) {
    if (s > to) {
      if (to > from) total += to - from;
      [from, to] = [s, e];
    } else to = Math.max(to, e);
  }
  if (to > from) total += to - from;
  return total / 60000;
}

/** The totals of the days of `range`; the stretch the timer runs at `now` counts on the day it started. */
export function rangeTotals(state: AppState, range: DayRange, now: number, sampled?: TodayUsage | null, done = doneByDay(state.tasks)): RangeTotals {
  const keys = rangeKeys(range);
  const slices: CountedSlice[] = [...countedSlicesByDay(state.slices, keys, sampled, state.logs).values()].flat();
  const split = timeSplit(slices);
  const categories = new Map<ActivityCategory, number>();
  for (const s of slices) {
    const c = activityOf(s.category);
    categories.set(c, (categories.get(c) ?? 0) + (s.end - s.start) / 60000);
  }
  const tasks = tasksById(state.tasks);
  const projectOf = (taskId: string) => {
    const t = tasks.get(taskId);
    return t ? t.projectId ?? NO_PROJECT : undefined;
  };
  const spans = new Map<string, Span[]>();
  const add = (project: string | undefined, s: number, e: number) => {
    if (project === undefined) return;
    const list = spans.get(project);
    if (list) list.push([s, e]);
    else spans.set(project, [[s, e]]);
  };
  const byDay = entriesByDay(state.tasks);
  const running = state.running;
  const stretch = running && tasks.has(running.taskId) && now > running.startedAt ? { taskId: running.taskId, start: running.startedAt, end: now } : null;
  let timed = 0;
  let doneCount = 0;
  for (const key of keys) {
    doneCount += done.get(key) ?? 0;
    const entries = byDay.get(key) ?? [];
    for (const e of stretch && dateKey(stretch.start) === key ? [...entries, stretch] : entries) {
      timed += (e.end - e.start) / 60000;
      add(projectOf(e.taskId), e.start, e.end);
    }
  }
  for (const s of slices) {
    if (s.taskId) add(projectOf(s.taskId), s.start, s.end);
    else if (s.projectId) add(s.projectId, s.start, s.end);
  }
  const projects = new Map<string, number>();
  for (const [id, list] of spans) projects.set(id, coveredMinutes(list));
  return { done: doneCount, timed, deep: split.deep, comm: split.comm, other: split.other, categories, projects };
}

/** "+1h05", "−30min" or "持平" (under half a minute). */
export function minutesDelta(now: number, before: number): string {
  const d = now - before;
  if (Math.abs(d) < 0.5) return "持平";
  return `${d > 0 ? "+" : "−"}${formatDuration(Math.abs(d))}`;
}

export function countDelta(now: number, before: number): string {
  const d = now - before;
  return d === 0 ? "持平" : `${d > 0 ? "+" : "−"}${Math.abs(d)} 项`;
}

export type Trend = "up" | "down" | "same";
const trend = (now: number, before: number, tolerance: number): Trend => (now - before > tolerance ? "up" : before - now > tolerance ? "down" : "same");

export interface RangeTile {
  label: string;
  value: string;
  delta: string;
  trend: Trend;
}

export interface RangeRow {
  id: string;
  label: string;
  color: string;
  /** Bar width in per cent of the largest row. */
  width: number;
  duration: string;
  delta: string;
  trend: Trend;
}

export interface RangeReport {
  range: DayRange;
  previous: DayRange;
  /** "3月2日–3月8日" */
  label: string;
  /** "比上周（2月23日–3月1日）" */
  against: string;
  tiles: RangeTile[];
  projects: RangeRow[];
  categories: RangeRow[];
  /** Said when the range reaches back past the host's seven days of samples. */
  note: string | null;
}

export const RANGE_NOTE = "自动采集的时间只保留最近 7 天；更早的日子只算计时、补记和改过的采集。";

function rows(now: Map<string, number>, before: Map<string, number>, look: (id: string) => { label: string; color: string }): RangeRow[] {
  const ids = [...new Set([...now.keys(), ...before.keys()])].filter((id) => (now.get(id) ?? 0) >= 0.5 || (before.get(id) ?? 0) >= 0.5);
  ids.sort((a, b) => (now.get(b) ?? 0) - (now.get(a) ?? 0) || (before.get(b) ?? 0) - (before.get(a) ?? 0));
  const largest = Math.max(1, ...ids.map((id) => now.get(id) ?? 0));
  return ids.map((id) => {
    const m = now.get(id) ?? 0;
    const b = before.get(id) ?? 0;
    return { id, ...look(id), width: (m / largest) * 100, duration: formatDuration(m), delta: minutesDelta(m, b), trend: trend(m, b, 0.5) };
  });
}

/**
 * The report of one range and the comparison with the range before. `sampled`: the host's
 * samples, `sampledFrom`: the first day it holds them for (the note is shown for a range that
 * starts before it).
 */
export function rangeReport(state: AppState, kind: RangeKind, custom: DayRange, now: number, sampled: TodayUsage | null, sampledFrom: string): RangeReport {
  const range = rangeOf(kind, now, custom);
  const previous = previousRange(kind, range);
  const done = doneByDay(state.tasks);
  const a = rangeTotals(state, range, now, sampled, done);
  const b = rangeTotals(state, previous, now, sampled, done);
  const year = new Date(now).getFullYear();
  const minuteTile = (label: string, m: number, p: number): RangeTile => ({ label, value: formatDuration(m), delta: minutesDelta(m, p), trend: trend(m, p, 0.5) });
  const projects = new Map(state.projects.map((p) => [p.id, p]));
  const named = RANGE_KINDS.find((k) => k.kind === kind)!.previous;
  return {
    range,
    previous,
    label: rangeLabel(range, year),
    against: `比${named}（${rangeLabel(previous, year)}）`,
    tiles: [
      minuteTile("计时", a.timed, b.timed),
      minuteTile("深度", a.deep, b.deep),
      minuteTile("沟通", a.comm, b.comm),
      { label: "完成", value: `${a.done} 项`, delta: countDelta(a.done, b.done), trend: trend(a.done, b.done, 0) },
    ],
    projects: rows(a.projects, b.projects, (id) => {
      const p = projects.get(id);
      return p ? { label: p.name, color: p.color } : { label: id === NO_PROJECT ? "未归类" : "（已删除的项目）", color: "#a9b79c" };
    }),
    categories: rows(a.categories as Map<string, number>, b.categories as Map<string, number>, (id) => ACTIVITY[id as ActivityCategory]),
    note: range.from < sampledFrom ? RANGE_NOTE : null,
  };
}
