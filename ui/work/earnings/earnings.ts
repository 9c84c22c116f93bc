/**
 * Pay by the clock: the monthly salary spread over the working days and hours. Everything
 * follows the time of day and the settings alone, to the minute (seconds are ignored).
 */

import { addDays, dateKey, formatElapsed, hourOfDay, msUntilHour, weekStart } from "../../state/dates";
import type { Settings } from "../../state/document";

export type PaySettings = Pick<Settings, "monthlySalary" | "workDaysPerMonth" | "workStartHour" | "workEndHour">;

/**
 * Whether the end hour comes after the start hour. The settings refuse anything else, but a
 * document from an earlier version, a backup or another device may still carry such hours.
 */
export function hoursMakeSense(s: Pick<Settings, "workStartHour" | "workEndHour">): boolean {
  return s.workEndHour > s.workStartHour;
}

/** Hours of the working day; never negative (impossible hours make a day of none). */
export function workHours(s: Pick<Settings, "workStartHour" | "workEndHour">): number {
  return Math.max(0, s.workEndHour - s.workStartHour);
}

const dayLengthMin = (s: PaySettings): number => workHours(s) * 60;

export function dailyPay(s: PaySettings): number {
  return s.monthlySalary / Math.max(1, s.workDaysPerMonth);
}

/** The day's pay over its hours; a day without hours pays nothing by the hour. */
export function hourlyRate(s: PaySettings): number {
  return hoursMakeSense(s) ? dailyPay(s) / Math.max(0.5, workHours(s)) : 0;
}

export function ratePerSecond(s: PaySettings): number {
  return hourlyRate(s) / 3600;
}

/**
 * Minutes since the start hour, up to the length of the working day and never below 0: an end
 * hour at or before the start makes a day of no paid minutes, not a negative amount.
 */
export function workedMinutes(now: number, s: PaySettings): number {
  return Math.max(0, Math.min(dayLengthMin(s), (hourOfDay(now) - s.workStartHour) * 60));
}

export function earnedToday(now: number, s: PaySettings): number {
  return (workedMinutes(now, s) / 60) * hourlyRate(s);
}

/** Share of the working day behind us, at most 1. */
export function dayProgress(now: number, s: PaySettings): number {
  return Math.min(1, workedMinutes(now, s) / Math.max(1, dayLengthMin(s)));
}

const isWeekend = (d: Date): boolean => d.getDay() === 0 || d.getDay() === 6;

/** Today's amount plus a full day's pay for every earlier weekday of this Monday-to-Sunday week. */
export function earnedThisWeek(now: number, s: PaySettings): number {
  const today = dateKey(now);
  let sum = 0;
  for (let i = 0; i < 7; i++) {
    const day = addDays(weekStart(now), i);
    const key = dateKey(day);
    if (key === today) sum += earnedToday(now, s);
    else if (key < today && !isWeekend(day)) sum += dailyPay(s);
  }
  return sum;
}

export function statusLine(now: number, s: PaySettings): string {
  const p = dayProgress(now, s);
  if (hourOfDay(now) >= s.workEndHour) return "今日工资到手，准点撤";
  if (p <= 0) return "还没开工，先来杯咖啡";
  if (p < 0.25) return "刚开工，慢慢来";
  if (p < 0.6) return "稳步进账中";
  if (p < 0.9) return "过半啦，挺住";
  return "快赚满了，冲刺";
}

/** The whole and the decimal part of an amount written with two decimals. */
export function splitAmount(amount: number): { whole: string; cents: string } {
  const [whole, cents] = amount.toFixed(2).split(".");
  return { whole, cents };
}

export interface Tile {
  label: string;
  value: string;
}

export interface TickerModel {
  /** "今日已赚 · 每秒 +0.02" */
  rateLine: string;
  amount: { whole: string; cents: string };
  status: string;
  /** "¥275 / ¥551" */
  progressText: string;
  /** Bar fill in percent, at least 2. */
  barPercent: number;
  /** Where the marker rides, in percent of the bar (it is drawn 6 px left of that). */
  markerPercent: number;
  /** A sparkle once the day is earned in full, a leaf before. */
  marker: "sparkle" | "leaf";
  tiles: Tile[];
}

/** Why the ticker has nothing to count: no salary yet, or working hours that end before they start. */
export type TickerBlank = "salary" | "hours";

export function tickerBlank(s: PaySettings): TickerBlank | null {
  if (!(s.monthlySalary > 0)) return "salary";
  return hoursMakeSense(s) ? null : "hours";
}

/** What the earnings ticker shows at `now`; null while it has nothing to count (`tickerBlank`). */
export function tickerModel(now: number, s: PaySettings): TickerModel | null {
  if (tickerBlank(s)) return null;
  const p = dayProgress(now, s);
  const left = msUntilHour(s.workEndHour, now);
  const perSecond = ratePerSecond(s).toFixed(2);
  return {
    rateLine: `今日已赚 · 每秒 +${perSecond}`,
    amount: splitAmount(earnedToday(now, s)),
    status: statusLine(now, s),
    progressText: `¥${splitAmount(earnedToday(now, s)).whole} / ¥${splitAmount(dailyPay(s)).whole}`,
    barPercent: Math.max(p * 100, 2),
    markerPercent: Math.min(p, 0.96) * 100,
    marker: p >= 1 ? "sparkle" : "leaf",
    tiles: [
      { label: "时薪", value: `¥${hourlyRate(s).toFixed(2)}` },
      { label: "本周已赚", value: `¥${earnedThisWeek(now, s).toFixed(2)}` },
      left > 0 ? { label: "距下班", value: formatElapsed(left) } : { label: "下班", value: "到点啦" },
      { label: "进账速度", value: `¥${perSecond}/秒` },
    ],
  };
}
