/** What the main window's header shows at a given moment. */

import type { AppState } from "../state/document";
import { runningTask } from "../work/timer";
import { dateKey, formatClock, formatDayLabel, formatDuration, formatElapsed, msUntilHour } from "../state/dates";

export interface HeaderModel {
  date: string;
  clock: string;
  running: { title: string; elapsed: string } | null;
  /** "距下班 HH:MM:SS" before the end hour, "已超时 …" after it, "下班 HH:MM" once clocked out. */
  countdown: { text: string; overrun: boolean };
  clockedInAt: string | null;
}

export function headerModel(state: AppState, now: number): HeaderModel {
  const running = runningTask(state);
  const day = state.logs[dateKey(now)];
  return {
    date: formatDayLabel(now),
    clock: formatClock(now),
    running: running ? { title: running.task.title, elapsed: formatElapsed(now - running.startedAt) } : null,
    countdown: countdown(state, now),
    clockedInAt: day?.clockIn ? formatClock(day.clockIn) : null,
  };
}

/** Once today is clocked out the day's count stops: the clock-out time, and the overtime it recorded. */
function countdown(state: AppState, now: number): HeaderModel["countdown"] {
  const day = state.logs[dateKey(now)];
  if (day?.clockOut) {
    const overtime = day.overtimeMin > 0 ? ` · 加班 ${day.overtimeMin} 分` : "";
    return { text: `下班 ${formatClock(day.clockOut)}${overtime}`, overrun: false };
  }
  const left = msUntilHour(state.settings.workEndHour, now);
  return left > 0
    ? { text: `距下班 ${formatElapsed(left)}`, overrun: false }
    : { text: `已超时 ${formatDuration(-left / 60000)}`, overrun: true };
}
