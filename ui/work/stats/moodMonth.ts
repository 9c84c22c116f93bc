/** 心情月历: a month of the day records' energy (1 累爆 … 5 超顺) and mood notes. */

import { dateKey } from "../../state/dates";
import type { AppState } from "../../state/document";

/** The labels of the five levels of a day's `energy`. */
export const ENERGY_LABELS = ["累爆", "有点丧", "一般", "还行", "超顺"] as const;

/** The stored energy when it is one of the five levels, else null. */
export const energyOf = (v: unknown): number | null => (typeof v === "number" && Number.isInteger(v) && v >= 1 && v <= 5 ? v : null);

export interface MoodDay {
  key: string;
  /** Day of the month. */
  day: number;
  energy: number | null;
  /** "3月5日 · 还行 · 赶完了一个版本", for the hover text. */
  hover: string;
  isToday: boolean;
  isFuture: boolean;
}

export interface MoodNote {
  key: string;
  /** "3/5" */
  date: string;
  mood: string | null;
  text: string;
}

export interface MoodMonth {
  /** "2026年3月" */
  title: string;
  /** Empty cells before the 1st, weeks starting on Monday. */
  lead: number;
  days: MoodDay[];
  summary: string;
  /** The month's notes, newest first. */
  notes: MoodNote[];
}

/** The month `month` (0 = January) of `year`, as its day records tell it, seen at `now`. */
export function moodMonth(logs: AppState["logs"], year: number, month: number, now: number): MoodMonth {
  const today = dateKey(now);
  const count = new Date(year, month + 1, 0).getDate();
  const days: MoodDay[] = [];
  const notes: MoodNote[] = [];
  const levels = [0, 0, 0, 0, 0];
  let sum = 0;
  for (let d = 1; d <= count; d++) {
    const key = dateKey(new Date(year, month, d));
    const log = logs[key];
    const energy = energyOf(log?.energy);
    const mood = energy ? ENERGY_LABELS[energy - 1] : null;
    const note = (log?.moodNote ?? "").trim();
    if (energy) {
      levels[energy - 1]++;
      sum += energy;
    }
    if (note) notes.unshift({ key, date: `${month + 1}/${d}`, mood, text: note });
    days.push({
      key,
      day: d,
      energy,
      hover: [`${month + 1}月${d}日`, mood ?? "没记", ...(note ? [note] : [])].join(" · "),
      isToday: key === today,
      isFuture: key > today,
    });
  }
  const recorded = levels.reduce((a, b) => a + b, 0);
  // The most frequent level; of two as frequent, the better one.
  const most = levels.reduce((best, n, i) => (n >= levels[best] ? i : best), 0);
  return {
    title: `${year}年${month + 1}月`,
    lead: (new Date(year, month, 1).getDay() + 6) % 7,
    days,
    summary: recorded
      ? `记了 ${recorded} 天 · 平均 ${(sum / recorded).toFixed(1)} · 最常是「${ENERGY_LABELS[most]}」`
      : "这个月还没记过心情，工作台的「今天状态」点一下就记上",
    notes,
  };
}

/** The month before or after (`step` −1 or 1) as year and month. */
export function stepMonth(year: number, month: number, step: number): { year: number; month: number } {
  const d = new Date(year, month + step, 1);
  return { year: d.getFullYear(), month: d.getMonth() };
}
