/**
 * Which days' plans a task is on. A task is planned for its `planDate`. Postponing it (顺延)
 * keeps that date and adds the working day it goes to (`postponedTo`): the day it left still
 * lists it, as postponed (and that day's log says so), while the day it went to holds it as it
 * is now. The last of these days is the one the task is planned for now.
 */

import type { Task } from "./document";
import { nextWorkingDay } from "./workdays";

type Days = Pick<Task, "planDate" | "postponedTo">;

/** The working days the task was postponed to, in order. */
export const postponedDays = (t: Days): readonly string[] => t.postponedTo ?? [];

/** The day the task is planned for now: the last day it was postponed to, else its own. */
export function currentPlanDay(t: Days): string {
  const days = postponedDays(t);
  return days.length ? days[days.length - 1] : t.planDate;
}

/** Whether the task is on the plan of `key`: its own day or a day it was postponed to. */
export function isOnDay(t: Days, key: string): boolean {
  return t.planDate === key || postponedDays(t).includes(key);
}

/** The task as it stood on `key`: on a day it was postponed away from, it reads as postponed. */
export function asOnDay(t: Task, key: string): Task {
  return t.status === "postponed" || key === currentPlanDay(t) ? t : { ...t, status: "postponed" };
}

/** A day's plan in list order, each task as it stood that day. */
export function tasksOfDay(tasks: readonly Task[], key: string): Task[] {
  const out: Task[] = [];
  for (const t of tasks) if (isOnDay(t, key)) out.push(asOnDay(t, key));
  return out;
}

export interface TaskOnDay {
  task: Task;
  day: string;
}

/**
 * The tasks on any day that `inRange` accepts, once each: on the last of those days, as they
 * stood then. A week's report lists a task postponed from Tuesday and done on Thursday once,
 * done on Thursday.
 */
export function tasksOfDays(tasks: readonly Task[], inRange: (key: string) => boolean): TaskOnDay[] {
  const out: TaskOnDay[] = [];
  for (const t of tasks) {
    let day: string | null = inRange(t.planDate) ? t.planDate : null;
    for (const d of postponedDays(t)) if (inRange(d) && (day === null || d > day)) day = d;
    if (day !== null) out.push({ task: asOnDay(t, day), day });
  }
  return out;
}

/**
 * The days after postponing the task at `today`: to the first working day after today (or
 * after its own day, when that is later). Days it was postponed to that are still ahead are
 * replaced, so postponing twice on one day goes one day on, not two.
 */
export function postponeDays(t: Days, today: string, next: (key: string) => string = nextWorkingDay): string[] {
  const target = next(t.planDate > today ? t.planDate : today);
  return [...postponedDays(t).filter((d) => d <= today && d < target), target];
}

/**
 * The days after the task is taken up at `today` (its status changed to anything but
 * postponed, or its timer started). Taken up before the day it was postponed to, it comes
 * back: onto today when it was postponed from an earlier day, else onto its own day.
 */
export function takeUpDays(t: Days, today: string): readonly string[] {
  const days = postponedDays(t);
  if (currentPlanDay(t) <= today) return days;
  const kept = days.filter((d) => d < today);
  return t.planDate < today ? [...kept, today] : kept;
}
