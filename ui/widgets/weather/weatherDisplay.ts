/** What the weather views print: day labels, the temperature line and the seven-day bars. */

import type { WeatherDay, WeatherRecord } from "../../state/weatherRecord";

const WEEKDAYS = ["周日", "周一", "周二", "周三", "周四", "周五", "周六"];
const NEAR_DAYS = ["今天", "明天", "后天"];

/** Local midnight of a YYYY-MM-DD text, or null when it is no real date. */
export function readDate(text: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(y, mo - 1, d);
  return date.getFullYear() === y && date.getMonth() === mo - 1 && date.getDate() === d ? date : null;
}

/**
 * The label of the day at `index`: the seven-day view names the first three days, the dashboard
 * card the first two; later days read their weekday. A date that cannot be read shows "—".
 */
export function dayLabel(date: string, index: number, where: "view" | "card"): string {
  if (index < (where === "view" ? 3 : 2)) return NEAR_DAYS[index];
  const d = readDate(date);
  return d ? WEEKDAYS[d.getDay()] : "—";
}

/** month/day under the label in the seven-day view. */
export function dayDate(date: string): string {
  const d = readDate(date);
  return d ? `${d.getMonth() + 1}/${d.getDate()}` : "—";
}

/** "low° / high° · 体感 feels°", shown under the current temperature. */
export function rangeLine(r: Pick<WeatherRecord, "low" | "high" | "feels">): string {
  return `${r.low}° / ${r.high}° · 体感 ${r.feels}°`;
}

export interface TempBar {
  /** Start and width in percent of the track. */
  left: number;
  width: number;
  /** The colour the bar is shaded to from mint. */
  color: string;
}

/** The colour a day's bar ends in, picked by its high. */
export function barColor(high: number): string {
  if (high <= 0) return "var(--sky)";
  if (high <= 10) return "#6ea6bf";
  if (high <= 20) return "var(--brand)";
  if (high <= 28) return "var(--mint)";
  return "var(--lemon)";
}

/** One bar per day on a common scale: warmer days sit further right; no bar is under 4 % wide. */
export function tempBars(days: readonly Pick<WeatherDay, "low" | "high">[]): TempBar[] {
  const low = days.length ? Math.min(...days.map((d) => d.low)) : 0;
  const high = days.length ? Math.max(...days.map((d) => d.high)) : 1;
  const range = Math.max(high - low, 1);
  return days.map((d) => ({
    left: ((d.low - low) / range) * 100,
    width: Math.max(((d.high - d.low) / range) * 100, 4),
    color: barColor(d.high),
  }));
}
