/** Shared date and duration functions. Dates are local; instants are epoch milliseconds. */

const pad2 = (n: number): string => String(n).padStart(2, "0");

/** YYYY-MM-DD of the local calendar date. */
export function dateKey(date: Date | number = new Date()): string {
  const d = typeof date === "number" ? new Date(date) : date;
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

/** Local midnight of a YYYY-MM-DD key. */
export function parseDateKey(key: string): Date {
  const [y, m, d] = key.split("-").map(Number);
  return new Date(y, (m ?? 1) - 1, d ?? 1);
}

/** Local midnight of the Monday of the date's week (weeks run Monday to Sunday). */
export function weekStart(date: Date | number): Date {
  const d = typeof date === "number" ? new Date(date) : date;
  const back = (d.getDay() + 6) % 7;
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - back);
}

/** The same local time n calendar days later (n may be negative). */
export function addDays(date: Date | number, n: number): Date {
  const d = new Date(typeof date === "number" ? date : date.getTime());
  d.setDate(d.getDate() + n);
  return d;
}

/** Local hours plus minutes/60; seconds are ignored. */
export function hourOfDay(instant: number): number {
  const d = new Date(instant);
  return d.getHours() + d.getMinutes() / 60;
}

/** Milliseconds from now until today at hour:00:00.000 local time; negative once past. */
export function msUntilHour(hour: number, now: number): number {
  const d = new Date(now);
  const target = new Date(d.getFullYear(), d.getMonth(), d.getDate(), hour, 0, 0, 0);
  return target.getTime() - now;
}

function wholeMinutes(minutes: number): number {
  const m = Math.round(minutes);
  return m > 0 ? m : 0;
}

/**
 * 45 分钟, 2 小时, 2 小时 5 分: how every view writes a duration, in the words and spacing of
 * the views' own texts ("专注 25 分钟", "约 5 分钟后"), so no view mixes "2h05" with "分钟".
 */
export function formatDuration(minutes: number): string {
  const m = wholeMinutes(minutes);
  if (m < 60) return `${m} 分钟`;
  const h = Math.floor(m / 60);
  const rest = m % 60;
  return rest === 0 ? `${h} 小时` : `${h} 小时 ${rest} 分`;
}

/** 40分钟, 2小时, 2小时5分. */
export function formatDurationZh(minutes: number): string {
  const m = wholeMinutes(minutes);
  if (m < 60) return `${m}分钟`;
  const h = Math.floor(m / 60);
  const rest = m % 60;
  return rest === 0 ? `${h}小时` : `${h}小时${rest}分`;
}

/** HH:MM, 24-hour. */
export function formatClock(instant: number): string {
  const d = new Date(instant);
  return `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

/** HH:MM:SS of the whole seconds; hours are not wrapped at 24. */
export function formatElapsed(ms: number): string {
  const total = ms > 0 ? Math.floor(ms / 1000) : 0;
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return `${pad2(h)}:${pad2(m)}:${pad2(s)}`;
}

const WEEKDAYS = ["一", "二", "三", "四", "五", "六", "日"];

/** 3月5日 周三. */
export function formatDayLabel(date: Date | number): string {
  const d = typeof date === "number" ? new Date(date) : date;
  return `${d.getMonth() + 1}月${d.getDate()}日 周${WEEKDAYS[(d.getDay() + 6) % 7]}`;
}
