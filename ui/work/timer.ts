/** The task timer as the views see it: which task runs, and a task's minutes including the running stretch. */

import type { AppState, Running, Task } from "../state/document";

export interface RunningTask {
  task: Task;
  startedAt: number;
}

/** The task whose timer runs; a timer whose task was deleted counts as not running. */
export function runningTask(state: Pick<AppState, "running" | "tasks">): RunningTask | null {
  const running = state.running;
  if (!running) return null;
  const task = state.tasks.find((t) => t.id === running.taskId);
  return task ? { task, startedAt: running.startedAt } : null;
}

/** `spentMin`, plus the minutes since the timer started when it runs on this task. */
export function liveSpentMin(task: Task, running: Running | null, now: number): number {
  if (!running || running.taskId !== task.id) return task.spentMin;
  return task.spentMin + Math.max(0, (now - running.startedAt) / 60000);
}
