/** The board under 全部任务: the day on every card, and the done cards folded by the day they were done. */

import { dateKey } from "../state/dates";
import { longDay, shortDay } from "../state/dayWords";
import type { Task } from "../state/document";
import { currentPlanDay } from "../state/planDays";

/** The day a card under 全部任务 names: the one it is planned for now, or "未排期". */
export function cardDay(task: Task, today: string): string {
  return shortDay(currentPlanDay(task) ?? "", today) || "未排期";
}

export interface DoneDay {
  /** The date key of the day, "" for done tasks without any date. */
  key: string;
  label: string;
  tasks: Task[];
}

/** The day a done task belongs to: the day it was done, else the day it was planned for. */
function doneDay(t: Task): string {
  return typeof t.doneAt === "number" && Number.isFinite(t.doneAt) ? dateKey(t.doneAt) : currentPlanDay(t) ?? "";
}

/** Done tasks by the day they were done, the latest day first, list order within a day; undated ones last. */
export function doneByDay(tasks: readonly Task[], today: string): DoneDay[] {
  const byKey = new Map<string, Task[]>();
  for (const t of tasks) {
    const key = doneDay(t);
    const list = byKey.get(key);
    if (list) list.push(t);
    else byKey.set(key, [t]);
  }
  const keys = [...byKey.keys()].sort((a, b) => (a === "" ? 1 : b === "" ? -1 : a < b ? 1 : a > b ? -1 : 0));
  return keys.map((key) => ({ key, label: longDay(key, today) || "没有日期", tasks: byKey.get(key)! }));
}

/** Whether a day's fold is open: the latest day starts open, every other one folded; a press flips it. */
export function dayOpen(days: readonly DoneDay[], key: string, flipped: ReadonlySet<string>): boolean {
  return (days[0]?.key === key) !== flipped.has(key);
}
