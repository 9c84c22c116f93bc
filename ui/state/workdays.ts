/**
 * Working days in mainland China: the program's own table of public holidays and make-up
 * working days, and the rule that says whether a day is worked. It needs no calendar library,
 * so every window can ask it (postponing to the next working day, tomorrow's plan); the plan
 * calendar lays the library's data for other years over it (widgets/calendar/holidays.ts).
 */

import { addDays, dateKey, parseDateKey } from "./dates";

export interface DayStatus {
  kind: "off" | "work";
  name: string;
}

/** A day's entry in a holiday table: "off" with the holiday's name, "work" for a make-up day, null for neither. */
export type StatusOf = (key: string) => DayStatus | null;

const HOLIDAY_RANGES: readonly (readonly [from: string, to: string, name: string])[] = [
  ["2026-01-01", "2026-01-03", "元旦"],
  ["2026-02-15", "2026-02-23", "春节"],
  ["2026-04-04", "2026-04-06", "清明"],
  ["2026-05-01", "2026-05-05", "劳动节"],
  ["2026-06-19", "2026-06-21", "端午"],
  ["2026-09-25", "2026-09-27", "中秋"],
  ["2026-10-01", "2026-10-07", "国庆"],
  ["2027-01-01", "2027-01-03", "元旦"],
  ["2027-02-05", "2027-02-13", "春节"],
  ["2027-04-03", "2027-04-05", "清明"],
  ["2027-05-01", "2027-05-05", "劳动节"],
  ["2027-06-09", "2027-06-09", "端午"],
  ["2027-09-15", "2027-09-15", "中秋"],
  ["2027-10-01", "2027-10-07", "国庆"],
];

const MAKEUP_DAYS: ReadonlyMap<string, string> = new Map([
  ["2026-01-04", "元旦调休"],
  ["2026-02-14", "春节调休"],
  ["2026-02-28", "春节调休"],
  ["2026-05-09", "劳动节调休"],
  ["2026-09-20", "国庆调休"],
  ["2026-10-10", "国庆调休"],
  ["2027-01-31", "春节调休"],
  ["2027-02-14", "春节调休"],
  ["2027-05-08", "劳动节调休"],
  ["2027-09-26", "国庆调休"],
  ["2027-10-09", "国庆调休"],
]);

/** The years the table above decides alone. */
export const TABLE_YEARS: ReadonlySet<number> = new Set([2026, 2027]);

/**
 * Years of the table whose schedule the State Council has not published yet: their entries
 * are a projection from the usual pattern. Remove a year once its notice is out and the
 * table follows it.
 */
export const PROJECTED_YEARS: ReadonlySet<number> = new Set([2027]);

export const yearOf = (key: string): number => Number(key.slice(0, 4));

function expandRanges(): ReadonlyMap<string, string> {
  const days = new Map<string, string>();
  for (const [from, to, name] of HOLIDAY_RANGES) {
    for (let d = parseDateKey(from); dateKey(d) <= to; d = addDays(d, 1)) days.set(dateKey(d), name);
  }
  return days;
}

const DAYS_OFF = expandRanges();

/** A stretch of the table: a holiday's days off, or one make-up working day. */
export interface TableStretch {
  from: string;
  to: string;
  kind: "off" | "work";
  name: string;
}

/** Every holiday and make-up day of the table, in date order. */
export function tableStretches(): TableStretch[] {
  const off = HOLIDAY_RANGES.map(([from, to, name]): TableStretch => ({ from, to, kind: "off", name }));
  const work = [...MAKEUP_DAYS].map(([day, name]): TableStretch => ({ from: day, to: day, kind: "work", name }));
  return [...off, ...work].sort((a, b) => (a.from < b.from ? -1 : a.from > b.from ? 1 : 0));
}

/** The table's entry for a day; null for an ordinary day and for every day of a year outside the table. */
export function tableDayStatus(key: string): DayStatus | null {
  const off = DAYS_OFF.get(key);
  if (off) return { kind: "off", name: off };
  const work = MAKEUP_DAYS.get(key);
  return work ? { kind: "work", name: work } : null;
}

/** Local weekday of a date key, Monday 0 … Sunday 6. */
export function weekdayIndex(key: string): number {
  return (parseDateKey(key).getDay() + 6) % 7;
}

/** Days off rest, make-up days do not, every other day rests on a Saturday or Sunday. */
export function isRestDay(key: string, status: DayStatus | null): boolean {
  if (status) return status.kind === "off";
  return weekdayIndex(key) >= 5;
}

/** Whether the day is worked, by `statusOf` (the program's table unless the caller knows more). */
export function isWorkingDay(key: string, statusOf: StatusOf = tableDayStatus): boolean {
  return !isRestDay(key, statusOf(key));
}

/** No break in any schedule is this long; a table that rests for ever still gives an answer. */
const LONGEST_BREAK = 60;

/** The first working day after `key`: a Friday's is the Monday, a holiday eve's the first day back. */
export function nextWorkingDay(key: string, statusOf: StatusOf = tableDayStatus): string {
  const start = parseDateKey(key);
  for (let n = 1; n <= LONGEST_BREAK; n++) {
    const day = dateKey(addDays(start, n));
    if (isWorkingDay(day, statusOf)) return day;
  }
  return dateKey(addDays(start, 1));
}
