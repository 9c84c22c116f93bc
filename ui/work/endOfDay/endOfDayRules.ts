/** Closing the day (收工): when it is offered, what the dialog starts from, and the confirmation. */

import { addDays, dateKey, formatDuration, hourOfDay } from "../../state/dates";
import { dayText } from "../../state/dayText";
import type { AppState, Task, TimeSlice } from "../../state/document";
import type { StoreOps } from "../../state/store";
import { countedSlices, timeSplit } from "../activity";

const UNFINISHED = new Set(["todo", "doing", "postponed"]);

const doneCount = (state: AppState, key: string): number =>
  state.tasks.filter((t) => t.planDate === key && t.status === "done").length;

/** The dashboard's prompt: past the end hour, not yet clocked out, not dismissed today (`dismissedOn`). */
export function bannerText(state: AppState, now: number, dismissedOn: string | null): string | null {
  const key = dateKey(now);
  if (dismissedOn === key || hourOfDay(now) < state.settings.workEndHour || state.logs[key]?.clockOut) return null;
  return `到点啦，今天完成 ${doneCount(state, key)} 项，收个尾再走？`;
}

export interface EndOfDayModel {
  today: string;
  tomorrow: string;
  /** "今日完成 3 项 · 深度 2h05 · 沟通 40min" */
  header: string;
  /** Today's tasks still to settle, in list order (postponed ones stay). */
  unfinished: Task[];
  /** The saved log, else the day text. */
  initialLog: string;
}

/** `usage`: today's slices from the host, counted beside the stored ones. */
export function endOfDayModel(state: AppState, now: number, usage?: readonly TimeSlice[]): EndOfDayModel {
  const today = dateKey(now);
  const split = timeSplit(countedSlices(state.slices, today, usage && { key: today, slices: usage }));
  const saved = state.logs[today]?.finalSummary ?? "";
  return {
    today,
    tomorrow: dateKey(addDays(now, 1)),
    header: `今日完成 ${doneCount(state, today)} 项 · 深度 ${formatDuration(split.deep)} · 沟通 ${formatDuration(split.comm)}`,
    unfinished: state.tasks.filter((t) => t.planDate === today && UNFINISHED.has(t.status)),
    initialLog: saved !== "" ? saved : dayText(state, today),
  };
}

/** Tomorrow's things: trimmed, empty ones dropped, in field order. */
export function tomorrowItems(fields: readonly string[]): string[] {
  return fields.map((f) => f.trim()).filter((f) => f !== "");
}

export type EndOfDayOps = Pick<StoreOps, "saveLog" | "clockOut" | "addTask">;

/** 生成日志并打卡下班: save the log, clock out, then plan tomorrow's key tasks, first one high. */
export function confirmEndOfDay(ops: EndOfDayOps, m: Pick<EndOfDayModel, "today" | "tomorrow">, log: string, fields: readonly string[]): void {
  const items = tomorrowItems(fields);
  ops.saveLog(m.today, { finalSummary: log });
  ops.clockOut(m.today);
  items.forEach((title, i) => ops.addTask({ title, planDate: m.tomorrow, isTop3: true, priority: i === 0 ? 1 : 2 }));
}

/** Whether a key typed at `target` belongs to the dialog: not when it was typed in another dialog. */
export function escapeIsForDialog(dialog: Element | null, target: EventTarget | null): boolean {
  const other = target instanceof Element ? target.closest('[role="dialog"]') : null;
  return other === null || other === dialog;
}
