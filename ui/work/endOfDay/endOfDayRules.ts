/** Closing the day (收工): when it is offered, what the dialog starts from, and the confirmation. */

import { addDays, dateKey, formatDayLabel, formatDuration, hourOfDay, parseDateKey } from "../../state/dates";
import { dayText } from "../../state/dayText";
import type { SampledSlice } from "../../state/sliceEdits";
import type { AppState, DayLog, Task } from "../../state/document";
import { tasksOfDay } from "../../state/planDays";
import type { StoreOps } from "../../state/store";
import { nextWorkingDay } from "../../state/workdays";
import { countedSlices, timeSplit } from "../activity";
import { freshLogChanges, logDrift } from "../logs/logRules";

const UNFINISHED = new Set(["todo", "doing", "postponed"]);

const doneCount = (state: AppState, key: string): number => tasksOfDay(state.tasks, key).filter((t) => t.status === "done").length;

/** The dashboard's prompt: past the end hour, not yet clocked out, not dismissed today (`dismissedOn`). */
export function bannerText(state: AppState, now: number, dismissedOn: string | null): string | null {
  const key = dateKey(now);
  if (dismissedOn === key || hourOfDay(now) < state.settings.workEndHour || state.logs[key]?.clockOut) return null;
  return `到点啦，今天完成 ${doneCount(state, key)} 项，收个尾再走？`;
}

export interface EndOfDayModel {
  today: string;
  /** The next working day: what "tomorrow" means when closing the day (a Friday's is the Monday). */
  tomorrow: string;
  /** "排在下个工作日 3月9日 周一" when that is not the calendar's tomorrow. */
  tomorrowNote: string | null;
  /** "今日完成 3 项 · 深度 2 小时 5 分 · 沟通 40 分钟" */
  header: string;
  /** Today's tasks still to settle, in list order (postponed ones stay, and so does work postponed to today). */
  unfinished: Task[];
  /** The day text of the tasks as they are now. */
  freshLog: string;
  /** The saved log, unless it is a generated text the tasks have left behind; else the day text. */
  initialLog: string;
  /** The generated text the initial log was made from; null for a log the user wrote without one. */
  initialBase: string | null;
}

/** `usage`: the host's sampled slices, counted beside the stored ones as corrected. */
export function endOfDayModel(state: AppState, now: number, usage?: readonly SampledSlice[]): EndOfDayModel {
  const today = dateKey(now);
  const split = timeSplit(countedSlices(state.slices, today, usage && { key: today, slices: usage }, state.logs));
  const day = state.logs[today];
  const saved = day?.finalSummary ?? "";
  const freshLog = dayText(state, today);
  // An untouched generated log follows the tasks; the user's own words stay (see `logField`).
  const keepsSaved = saved !== "" && logDrift(day, freshLog) !== "stale";
  const tomorrow = nextWorkingDay(today);
  const calendarTomorrow = dateKey(addDays(parseDateKey(today), 1));
  return {
    today,
    tomorrow,
    tomorrowNote: tomorrow === calendarTomorrow ? null : `排在下个工作日 ${formatDayLabel(parseDateKey(tomorrow))}`,
    header: `今日完成 ${doneCount(state, today)} 项 · 深度 ${formatDuration(split.deep)} · 沟通 ${formatDuration(split.comm)}`,
    unfinished: tasksOfDay(state.tasks, today).filter((t) => UNFINISHED.has(t.status)),
    freshLog,
    initialLog: keepsSaved ? saved : freshLog,
    initialBase: keepsSaved ? day?.autoSummary || null : freshLog,
  };
}

/**
 * The dialog's own hold on the log field: what the user typed there and the generated text
 * the field held when they began, or their choice to take the fresh day text.
 */
export interface LogEdit {
  typed: string | null;
  typedFrom: string | null;
  takeFresh: boolean;
}

export const UNTOUCHED_LOG: LogEdit = { typed: null, typedFrom: null, takeFresh: false };

/**
 * The log field's text, and whether to say "任务有变化": the text comes from a generated one
 * the tasks have left behind (a saved log the user edited, or the field typed in before a task
 * was postponed or dropped). Until typed in, the field follows the day text.
 */
export function logField(m: Pick<EndOfDayModel, "freshLog" | "initialLog" | "initialBase">, e: LogEdit): { text: string; changed: boolean } {
  const text = e.typed ?? (e.takeFresh ? m.freshLog : m.initialLog);
  const base = e.typed !== null ? e.typedFrom : e.takeFresh ? m.freshLog : m.initialBase;
  return { text, changed: base !== null && base !== m.freshLog && text !== m.freshLog };
}

export function typeLog(m: Pick<EndOfDayModel, "freshLog" | "initialLog" | "initialBase">, e: LogEdit, text: string): LogEdit {
  if (e.typed !== null) return { ...e, typed: text };
  return { typed: text, typedFrom: e.takeFresh ? m.freshLog : m.initialBase, takeFresh: false };
}

export const TAKE_FRESH_LOG: LogEdit = { typed: null, typedFrom: null, takeFresh: true };

/** What saving the log field stores: the day text, when that is what it holds, also counts as generated. */
export function logChanges(m: Pick<EndOfDayModel, "freshLog">, log: string): Partial<DayLog> {
  return log === "" || log === m.freshLog ? { ...freshLogChanges(m.freshLog), finalSummary: log } : { finalSummary: log };
}

/** Tomorrow's things: trimmed, empty ones dropped, in field order. */
export function tomorrowItems(fields: readonly string[]): string[] {
  return fields.map((f) => f.trim()).filter((f) => f !== "");
}

export type EndOfDayOps = Pick<StoreOps, "saveLog" | "clockOut" | "addTask">;

/** 生成日志并打卡下班: save the log, clock out, then plan tomorrow's key tasks, first one high. */
export function confirmEndOfDay(ops: EndOfDayOps, m: Pick<EndOfDayModel, "today" | "tomorrow" | "freshLog">, log: string, fields: readonly string[]): void {
  const items = tomorrowItems(fields);
  ops.saveLog(m.today, logChanges(m, log));
  ops.clockOut(m.today);
  items.forEach((title, i) => ops.addTask({ title, planDate: m.tomorrow, isTop3: true, priority: i === 0 ? 1 : 2 }));
}

/** Whether a key typed at `target` belongs to the dialog: not when it was typed in another dialog. */
export function escapeIsForDialog(dialog: Element | null, target: EventTarget | null): boolean {
  const other = target instanceof Element ? target.closest('[role="dialog"]') : null;
  return other === null || other === dialog;
}
