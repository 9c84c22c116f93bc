/** What the reminders view shows: times, progress, footers, and how its interval fields read. */

import type { DayLog } from "../state/document";
import { formatClock } from "../state/dates";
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
export function lastAndNext(prefix: string, done: number | null, lastReminded: number, everyMin: number): string {
  return `${prefix}${timeOrDash(done)} · 下次大约 ${timeOrDash(lastReminded + everyMin * 60_000)}`;
}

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
