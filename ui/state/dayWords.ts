/** How a day is named beside a task or a search result, relative to today. */

import { addDays, dateKey, formatDayLabel, parseDateKey } from "./dates";

const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;

/** "今天", "明天" or "昨天" for those days, else null. */
function nearWord(key: string, today: string): string | null {
  if (key === today) return "今天";
  const t = parseDateKey(today);
  if (key === dateKey(addDays(t, 1))) return "明天";
  if (key === dateKey(addDays(t, -1))) return "昨天";
  return null;
}

/** The year in front of a day of another year than today's: "2025年". */
const yearPrefix = (key: string, today: string): string => (key.slice(0, 4) === today.slice(0, 4) ? "" : `${Number(key.slice(0, 4))}年`);

/** "今天", "明天", "昨天", "3月5日", or "2025年3月5日" in another year; "" for a missing or damaged date. */
export function shortDay(key: string, today: string): string {
  if (!DATE_KEY.test(key)) return "";
  const d = parseDateKey(key);
  return nearWord(key, today) ?? `${yearPrefix(key, today)}${d.getMonth() + 1}月${d.getDate()}日`;
}

/** As `shortDay`, with the weekday on days further off: "3月5日 周四". */
export function longDay(key: string, today: string): string {
  if (!DATE_KEY.test(key)) return "";
  return nearWord(key, today) ?? `${yearPrefix(key, today)}${formatDayLabel(parseDateKey(key))}`;
}
