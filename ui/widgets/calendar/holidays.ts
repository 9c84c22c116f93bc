/**
 * Public holidays and make-up working days of mainland China, and which days are rest days.
 * The tables below are the program's own for the years they cover; for other years the
 * calendar library's statutory data stands in where it has any, else only weekends rest.
 */

import { parseDateKey } from "../../state/dates";
import { statutoryDay, type StatutoryDay } from "./almanac";

export type DayStatus = StatutoryDay;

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

/** The years the tables above decide alone. */
const TABLE_YEARS = new Set(["2026", "2027"]);

const pad2 = (n: number) => String(n).padStart(2, "0");
const keyOf = (d: Date) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;

function expandRanges(): ReadonlyMap<string, string> {
  const days = new Map<string, string>();
  for (const [from, to, name] of HOLIDAY_RANGES) {
    for (let d = parseDateKey(from); keyOf(d) <= to; d = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1)) {
      days.set(keyOf(d), name);
    }
  }
  return days;
}

const DAYS_OFF = expandRanges();

/** "off" with the holiday's name, "work" with the make-up day's name, or null for an ordinary day. */
export function dayStatus(key: string, fallback: (key: string) => DayStatus | null = statutoryDay): DayStatus | null {
  if (!TABLE_YEARS.has(key.slice(0, 4))) return fallback(key);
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
export function isRestDay(key: string, status: DayStatus | null = dayStatus(key)): boolean {
  if (status) return status.kind === "off";
  return weekdayIndex(key) >= 5;
}
