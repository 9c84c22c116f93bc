/** What the main window's header shows at a given moment. */

import type { AppState } from "../state/document";
import { runningTask } from "../work/timer";
import { dateKey, formatClock, formatDayLabel, formatDuration, formatElapsed, msUntilHour } from "../state/dates";

export interface HeaderModel {
  date: string;
  clock: string;
  running: { title: string; elapsed: string } | null;
  /** "距下班 HH:MM:SS" before the end hour, "已超时 …" after it. */
  countdown: { text: string; overrun: boolean };
  clockedInAt: string | null;
}

export function headerModel(state: AppState, now: number): HeaderModel {
  const running = runningTask(state);
  const left = msUntilHour(state.settings.workEndHour, now);
  const clockIn = state.logs[dateKey(now)]?.clockIn;
  return {
    date: formatDayLabel(now),
    clock: formatClock(now),
    running: running ? { title: running.task.title, elapsed: formatElapsed(now - running.startedAt) } : null,
    countdown: left > 0
      ? { text: `距下班 ${formatElapsed(left)}`, overrun: false }
      : { text: `已超时 ${formatDuration(-left / 60000)}`, overrun: true },
    clockedInAt: clockIn ? formatClock(clockIn) : null,
  };
}
