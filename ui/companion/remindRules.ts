/** What the reminders view shows: times, progress, footers, and how its interval fields read. */

import type { DayLog, Settings } from "../state/document";
import { addDays, dateKey, formatClock } from "../state/dates";
import { nextReminderAt, reminderHours } from "./reminderCheck";
import { DAILY_GOAL } from "./reminderRecord";

export const CONFIRM_MS = 2200;
export const REREAD_MS = 5000;
export const WATER_PRESETS = [30, 45, 60, 90] as const;
export const STAND_PRESETS = [45, 60, 90, 120] as const;

/** HH:MM, or "—" without a time. */
export function timeOrDash(at: number | null | undefined): string {
  return typeof at === "number" && Number.isFinite(at) ? formatClock(at) : "—";
}

/** Share of the daily goal reached, in percent, capped at 100. */
export function goalPercent(count: number): number {
  return Math.min(100, (count / DAILY_GOAL) * 100);
}

/** Any finite number of at least 1 that was typed (fractions too); anything else keeps the previous value. */
export function readInterval(typed: string, previous: number): number {
  const v = typed.trim() === "" ? 0 : Number(typed);
  return Number.isFinite(v) && v >= 1 ? v : previous;
}

/**
 * "上次喝水：" + when the user last drank (not when a reminder was last shown, which an ignored
 * reminder moves too) + " · 下次大约 " + when the next reminder is due.
 */
export function lastAndNext(prefix: string, done: number | null, lastReminded: number, everyMin: number, hours: HoursSettings | null = null, now = lastReminded): string {
  const next = hours ? nextReminderAt(lastReminded, everyMin, hours, now) : lastReminded + everyMin * 60_000;
  return `${prefix}${timeOrDash(done)} · 下次大约 ${next !== null && !sameDay(next, now) ? dayWord(next, now) : ""}${timeOrDash(next)}`;
}

const sameDay = (a: number, b: number): boolean => dateKey(a) === dateKey(b);
/** "明天 " or "3月9日 " before a time that is not today's. */
const dayWord = (at: number, now: number): string => {
  if (dateKey(at) === dateKey(addDays(now, 1))) return "明天 ";
  const d = new Date(at);
  return `${d.getMonth() + 1}月${d.getDate()}日 `;
};

export function clockStatus(day: DayLog | undefined): { inText: string; outText: string; clockedIn: boolean; clockedOut: boolean } {
  const clockIn = day?.clockIn ?? null;
  const clockOut = day?.clockOut ?? null;
  return {
    inText: clockIn ? `已打卡 ${formatClock(clockIn)}` : "还没打卡",
    outText: clockOut ? `已收工 ${formatClock(clockOut)}` : "还没收工",
    clockedIn: !!clockIn,
    clockedOut: !!clockOut,
  };
}

type HoursSettings = Pick<Settings, "remindWorkHoursOnly" | "workStartHour" | "workEndHour" | "quietHoursOn" | "quietFromHour" | "quietToHour">;

/** The hours of the day a 勿扰 range can start or end at. */
export const QUIET_HOURS: readonly number[] = Array.from({ length: 24 }, (_, h) => h);

/** Whether water and stand-up reminders speak now, and why not. */
export function hoursStatus(s: HoursSettings, now: number): string {
  if (!reminderHours({ ...s, quietHoursOn: false }, now).open) return "现在不在上班时间，喝水和起身提醒歇着";
  if (!reminderHours(s, now).open) return `勿扰中，${s.quietToHour}:00 以后再提醒`;
  return "现在会按间隔提醒";
}

/** The line under the working-hours switch. */
export function workHoursLine(s: Pick<Settings, "workStartHour" | "workEndHour">): string {
  return `工作日 ${s.workStartHour}:00–${s.workEndHour}:00 才提醒喝水和起身；周末和节假日不打扰。`;
}
