/**
 * The time axis: usage slices from the host turned into time slices, the deep / communication /
 * other split, and the rows of the time-axis card.
 */

import type { ActivityCategory, AppState, TimeSlice } from "../state/document";
import { dateKey, formatClock, formatDuration } from "../state/dates";
import { countedDaySlices, type CountedSlice, type SampledSlice } from "../state/sliceEdits";

export interface ActivityInfo {
  label: string;
  color: string;
}

export const ACTIVITY: Record<ActivityCategory, ActivityInfo> = {
  coding: { label: "编码", color: "#6ba348" },
  design: { label: "设计", color: "#8fb08a" },
  doc: { label: "文档", color: "#58ad7d" },
  chat: { label: "沟通", color: "#cfa245" },
  meeting: { label: "会议", color: "#c98d7a" },
  browse: { label: "检索", color: "#6ea6bf" },
  idle: { label: "空闲", color: "#dde5d4" },
  other: { label: "其他", color: "#a9b79c" },
};

/** The categories the time-axis card's legend shows, in order. */
export const LEGEND: readonly ActivityCategory[] = ["coding", "design", "doc", "chat", "meeting", "browse"];

export const MIN_SLICE_MS = 30_000;

/** A category outside the eight is shown and summed as "other". */
export function activityOf(category: unknown): ActivityCategory {
  return typeof category === "string" && Object.hasOwn(ACTIVITY, category) ? (category as ActivityCategory) : "other";
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null;
const text = (v: unknown): string => (typeof v === "string" ? v : v === undefined || v === null ? "" : String(v));

/**
 * The JSON text `usage_list` answered, as time slices: records from `since` on that last at
 * least 30 seconds, sorted by start. Returns null when the text is not a JSON array.
 */
export function toTimeSlices(json: string, since: number): TimeSlice[] | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(json);
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) return null;
  const slices: TimeSlice[] = [];
  for (const r of parsed) {
    if (!isRecord(r) || typeof r.start !== "number" || typeof r.end !== "number") continue;
    if (r.start < since || r.end - r.start < MIN_SLICE_MS) continue;
    slices.push({ id: text(r.id), start: r.start, end: r.end, app: text(r.app), title: text(r.title), category: activityOf(r.category), taskId: null });
  }
  return slices.sort((a, b) => a.start - b.start);
}

export interface TimeSplit {
  deep: number;
  comm: number;
  other: number;
  total: number;
}

const DEEP = new Set<string>(["coding", "design", "doc"]);
const COMM = new Set<string>(["chat", "meeting"]);

/** Minutes of deep work, communication and other; idle counts in the total only. */
export function timeSplit(slices: readonly Pick<TimeSlice, "start" | "end" | "category">[]): TimeSplit {
  const split: TimeSplit = { deep: 0, comm: 0, other: 0, total: 0 };
  for (const s of slices) {
    const minutes = (s.end - s.start) / 60000;
    split.total += minutes;
    if (s.category === "idle") continue;
    if (DEEP.has(s.category)) split.deep += minutes;
    else if (COMM.has(s.category)) split.comm += minutes;
    else split.other += minutes;
  }
  return split;
}

/** The document's slices that start on a day (date key), sorted by start. */
export function slicesOfDay(slices: readonly TimeSlice[], key: string): TimeSlice[] {
  return slices.filter((s) => dateKey(s.start) === key).sort((a, b) => a.start - b.start);
}

/** The host's sampled slices (the last seven days it holds) and today's date key. */
export interface TodayUsage {
  /** Today's date key. */
  key: string;
  slices: readonly SampledSlice[];
}

/**
 * The slices each day's time figures count, by date key, through `countedDaySlices`: the
 * document's stored slices of the day and the host's sampled slices that start on it (a sampled
 * slice with the id and start of a stored one counts once), cut and corrected as the user did in
 * the day records of `logs`. Every list is sorted by start; a day without slices maps to an
 * empty list.
 */
export function countedSlicesByDay(
  stored: readonly TimeSlice[],
  keys: readonly string[],
  sampled?: TodayUsage | null,
  logs?: AppState["logs"],
  withDeleted = false,
): Map<string, CountedSlice[]> {
  const storedByDay = new Map<string, TimeSlice[]>(keys.map((k) => [k, []]));
  for (const s of stored) storedByDay.get(dateKey(s.start))?.push(s);
  const sampledByDay = new Map<string, SampledSlice[]>(keys.map((k) => [k, []]));
  for (const s of sampled?.slices ?? []) sampledByDay.get(dateKey(s.start))?.push(s);
  return new Map(keys.map((k) => [k, countedDaySlices(sampledByDay.get(k)!, storedByDay.get(k)!, logs?.[k]?.sliceEdits, withDeleted)]));
}

/** The slices one day's time figures count (see `countedSlicesByDay`); with the deleted pieces for the records. */
export function countedSlices(stored: readonly TimeSlice[], key: string, sampled?: TodayUsage | null, logs?: AppState["logs"], withDeleted = false): CountedSlice[] {
  return countedSlicesByDay(stored, [key], sampled, logs, withDeleted).get(key) ?? [];
}

/** What a time-axis row is drawn from. */
export type AxisSlice = Pick<TimeSlice, "id" | "start" | "end" | "app" | "title" | "category">;

export interface AxisRow {
  id: string;
  span: string;
  app: string;
  color: string;
  /** Filled width of the bar in per cent of the row. */
  width: number;
  duration: string;
  hover: string;
}

/** One row per slice, in the order given; bars are scaled to the longest slice (at least a minute). */
export function axisRows(slices: readonly AxisSlice[]): AxisRow[] {
  const minutes = slices.map((s) => (s.end - s.start) / 60000);
  const longest = minutes.reduce((a, b) => Math.max(a, b), 1);
  return slices.map((s, i) => {
    // Away time has no program: it shows as its category.
    const away = s.app === "" && s.category === "idle";
    const app = away ? ACTIVITY.idle.label : s.app;
    return {
      id: s.id || String(i),
      span: `${formatClock(s.start)}–${formatClock(s.end)}`,
      app,
      color: ACTIVITY[activityOf(s.category)].color,
      width: Math.max((minutes[i] / longest) * 100, 4),
      duration: formatDuration(minutes[i]),
      hover: away ? app : `${app} · ${s.title}`,
    };
  });
}

/** "共 " and the summed duration of all slices. */
export function axisTotal(slices: readonly AxisSlice[]): string {
  return `共 ${formatDuration(timeSplit(slices).total)}`;
}
