/**
 * The plan calendar's holidays: the program's own table (state/workdays.ts) for the years it
 * covers, the calendar library's statutory data for earlier years, mended where the library
 * is wrong, and no schedule at all for the years nobody knows yet.
 */

import { isRestDay as restByStatus, PROJECTED_YEARS, TABLE_YEARS, tableDayStatus, yearOf, type DayStatus } from "../../state/workdays";
import { statutoryDay, statutoryYear } from "./almanac";

export type { DayStatus };
export { weekdayIndex } from "../../state/workdays";

/**
 * Days the library has wrong, as the State Council's notices of those years give them; null
 * where the library names an ordinary day. 2012: 劳动节 4-29 to 5-1 with Saturday 4-28
 * worked, 中秋国庆 9-30 to 10-7 with Saturday 9-29 worked, so 5-2 and 10-8 are plain weekdays.
 * 2013: 清明 4-4 to 4-6 with Sunday 4-7 worked; 国庆 10-1 to 10-7 with Sunday 9-29 and
 * Saturday 10-12 worked.
 */
const LIBRARY_CORRECTIONS: ReadonlyMap<string, DayStatus | null> = new Map([
  ["2012-05-02", null],
  ["2012-10-08", null],
  ["2013-04-07", { kind: "work", name: "清明节调休" }],
  ["2013-10-12", { kind: "work", name: "国庆节调休" }],
]);

/** "off" with the holiday's name, "work" with the make-up day's name, or null for an ordinary day. */
export function dayStatus(key: string, fallback: (key: string) => DayStatus | null = statutoryDay): DayStatus | null {
  if (TABLE_YEARS.has(yearOf(key))) return tableDayStatus(key);
  const corrected = LIBRARY_CORRECTIONS.get(key);
  return corrected !== undefined ? corrected : fallback(key);
}

/** Days off rest, make-up days do not, every other day rests on a Saturday or Sunday. */
export function isRestDay(key: string, status: DayStatus | null = dayStatus(key)): boolean {
  return restByStatus(key, status);
}

/** How much is known of a year's holidays: the notice's days, a projection, or nothing. */
export type Schedule = "published" | "projected" | "unknown";

const libraryYears = new Map<number, boolean>();

export function scheduleOf(year: number): Schedule {
  if (PROJECTED_YEARS.has(year)) return "projected";
  if (TABLE_YEARS.has(year)) return "published";
  if (!libraryYears.has(year)) libraryYears.set(year, statutoryYear(year));
  return libraryYears.get(year) ? "published" : "unknown";
}

/** The hover text of a year whose holidays are projected or unknown. */
export function scheduleNote(year: number, schedule: Schedule): string | null {
  if (schedule === "projected") return `${year} 年的放假安排还没有公布，这里是按往年规律排的预计，以国务院办公厅的通知为准。`;
  if (schedule === "unknown") return `还不知道 ${year} 年的放假安排，这里只把周六、周日算作休息日。`;
  return null;
}
