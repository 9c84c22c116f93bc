/**
 * Due dates and times (截止): a task may be due on a day, or at a time of that day. How a task
 * stands against its due (overdue, due today, ahead) and the instant a due time stands for.
 */

import { addDays, dateKey, parseDateKey } from "./dates";
import type { Task } from "./document";

export interface Due {
  /** The day it is due (YYYY-MM-DD). A series' due has none: each occurrence is due on its own day. */
  date: string;
  /** HH:MM on that day, or "" for the whole day (then no reminder rings). */
  time: string;
}

export type DueState = "overdue" | "today" | "ahead";

const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;
const CLOCK = /^([01]\d|2[0-3]):[0-5]\d$/;

/** A stored due made whole: a day (or none) and a time (or none); neither gives null. */
export function asDue(value: unknown): Due | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const r = value as Record<string, unknown>;
  const date = typeof r.date === "string" && DATE_KEY.test(r.date) ? r.date : "";
  const time = typeof r.time === "string" && CLOCK.test(r.time) ? r.time : "";
  return date || time ? { ...r, date, time } : null;
}

/** The local instant of a due time; null for a whole-day due or none. */
export function dueInstant(due: Due | null | undefined): number | null {
  if (!due?.date || !due.time) return null;
  const [h, m] = due.time.split(":").map(Number);
  const day = parseDateKey(due.date);
  return new Date(day.getFullYear(), day.getMonth(), day.getDate(), h, m).getTime();
}

/**
 * How an open task stands against its due at `now`: past the due time (or the due day is over)
 * overdue, else due today, else ahead. Done tasks and tasks without a due day have none.
 */
export function dueState(task: Pick<Task, "status" | "due">, now: number): DueState | null {
  const due = task.due;
  if (!due?.date || task.status === "done") return null;
  const at = dueInstant(due);
  const today = dateKey(now);
  if (at !== null ? now >= at : due.date < today) return "overdue";
  return due.date === today ? "today" : "ahead";
}

const dayWord = (key: string, now: number): string => {
  if (key === dateKey(now)) return "今天";
  if (key === dateKey(addDays(now, 1))) return "明天";
  if (key === dateKey(addDays(now, -1))) return "昨天";
  const d = parseDateKey(key);
  return `${d.getMonth() + 1}月${d.getDate()}日`;
};

/** The due's day (今天, 明天, 昨天 or 3月8日) and its time when it has one. */
export const dueWhen = (due: Due, now: number): string => (due.time ? `${dayWord(due.date, now)} ${due.time}` : dayWord(due.date, now));

/** "今天 17:00 截止", "明天截止", "3月8日 截止", "逾期 · 昨天 17:00"; null without a state. */
export function dueText(task: Pick<Task, "status" | "due">, now: number): string | null {
  const state = dueState(task, now);
  if (!state || !task.due) return null;
  const when = dueWhen(task.due, now);
  if (state === "overdue") return `逾期 · ${when}`;
  return task.due.time ? `${when} 截止` : `${when}截止`;
}

/**
 * The instant after `now` at which `dueState` of the task next changes (its due time, or the
 * midnight that ends its day), so a view that shows the state can wait for exactly that.
 */
export function nextDueChange(task: Pick<Task, "status" | "due">, now: number): number | null {
  const due = task.due;
  if (!due?.date || task.status === "done") return null;
  const at = dueInstant(due);
  const dayStart = parseDateKey(due.date).getTime();
  const dayEnd = addDays(parseDateKey(due.date), 1).getTime();
  for (const t of [dayStart, at, dayEnd]) if (t !== null && t > now) return t;
  return null;
}

export interface DueSummary {
  overdue: Task[];
  today: Task[];
}

/** The open tasks overdue and due today, each list soonest first (whole-day dues last in their day). */
export function dueSummary(tasks: readonly Task[], now: number): DueSummary {
  const out: DueSummary = { overdue: [], today: [] };
  for (const t of tasks) {
    if (t.repeat) continue;
    const state = dueState(t, now);
    if (state === "overdue") out.overdue.push(t);
    else if (state === "today") out.today.push(t);
  }
  const order = (t: Task) => `${t.due!.date} ${t.due!.time || "24:00"}`;
  const soonest = (a: Task, b: Task) => (order(a) < order(b) ? -1 : order(a) > order(b) ? 1 : 0);
  out.overdue.sort(soonest);
  out.today.sort(soonest);
  return out;
}
