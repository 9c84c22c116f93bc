/**
 * The store's operations on repeating tasks (repeat.ts): making a series, changing it, and
 * making its occurrences when their day comes. Stopping a series is `removeTask` of the series;
 * its occurrences stay as they are. Deleting an occurrence is `removeTask` of that one; its
 * tombstone keeps the day from being made again.
 */

import { dateKey } from "./dates";
import type { AppState, Task } from "./document";
import type { CloudEffect, NewTaskFields, OpContext, OpOutcome } from "./operations";
import { newTask } from "./newTask";
import { currentPlanDay } from "./planDays";
import { dueOccurrences, seriesStartFrom, type RepeatRule } from "./repeat";

const push = (record: Task, derived = false): CloudEffect => ({ kind: "push", type: "task", record, ...(derived ? { derived } : {}) });

/** A series' due: the time of day each occurrence is due at, or none. */
const seriesDue = (due: Task["due"]): Task["due"] => (due?.time ? { date: "", time: due.time } : null);

/** The state with the occurrences due by now added, and their (derived) pushes after `cloud`. */
function withOccurrences<R>(s: AppState, c: OpContext, result: R, cloud: CloudEffect[]): OpOutcome<R> {
  const made = dueOccurrences(s, dateKey(c.now), c.now);
  if (made.length === 0) return { state: s, result, cloud };
  return { state: { ...s, tasks: [...s.tasks, ...made] }, result, cloud: [...cloud, ...made.map((t) => push(t, true))] };
}

const sameRule = (a: RepeatRule | null | undefined, b: RepeatRule | null | undefined): boolean =>
  !!a && !!b && a.kind === b.kind && a.monthDay === b.monthDay && a.every === b.every && a.skipHolidays === b.skipHolidays &&
  a.weekdays.join() === b.weekdays.join();

export const repeatOperations = {
  /** Makes the occurrences whose day has come and that do not exist (or were deleted) yet. */
  repeatTasks(s: AppState, c: OpContext): OpOutcome {
    return withOccurrences(s, c, undefined, []);
  },

  /**
   * A new series with these fields and rule (its `start` the first day it may fall on); its
   * occurrence of today comes at once when today is one of its days. Returns the series' id.
   */
  addSeries(s: AppState, c: OpContext, f: NewTaskFields, rule: RepeatRule): OpOutcome<string> {
    const series: Task = {
      ...newTask(c, { ...f, planDate: "", status: "todo", isTop3: false }),
      subtasks: (f.subtasks ?? []).map((x) => ({ ...x, done: false })),
      due: seriesDue(f.due),
      repeat: rule,
      series: null,
    };
    return withOccurrences({ ...s, tasks: [...s.tasks, series] }, c, series.id, [push(series)]);
  },

  /**
   * Makes a plain task repeat: a new series with its fields and the rule, starting after the
   * task's own day (which it keeps, as the series' first); a task without a day stays apart and
   * the series starts today. Returns the series' id, or null when the task does not exist.
   */
  repeatTask(s: AppState, c: OpContext, id: string, rule: RepeatRule): OpOutcome<string | null> {
    const task = s.tasks.find((t) => t.id === id && !t.repeat);
    if (!task) return { state: s, result: null, cloud: [] };
    const day = currentPlanDay(task);
    const made = repeatOperations.addSeries(s, c, task, { ...rule, start: seriesStartFrom(day, dateKey(c.now)) });
    if (!day) return made;
    const linked: Task = { ...task, series: { id: made.result, day }, updatedAt: c.now };
    return {
      state: { ...made.state, tasks: made.state.tasks.map((t) => (t.id === id ? linked : t)) },
      result: made.result,
      cloud: [...made.cloud, push(linked)],
    };
  },

  /**
   * Changes a series' fields and rule for the occurrences still to come (those made already keep
   * theirs). A changed rule counts from today at the earliest, so it makes no occurrence on a day
   * gone by; the same rule keeps the start it is given.
   */
  updateSeries(s: AppState, c: OpContext, id: string, changes: Partial<Task>): OpOutcome {
    const old = s.tasks.find((t) => t.id === id && t.repeat);
    if (!old) return { state: s, result: undefined, cloud: [] };
    const today = dateKey(c.now);
    let repeat = changes.repeat ?? old.repeat!;
    if (!sameRule(repeat, old.repeat) && repeat.start < today) repeat = { ...repeat, start: today };
    const next: Task = {
      ...old,
      ...changes,
      planDate: "",
      status: "todo",
      due: "due" in changes ? seriesDue(changes.due) : old.due,
      subtasks: (changes.subtasks ?? old.subtasks).map((x) => ({ ...x, done: false })),
      repeat,
      series: null,
      updatedAt: c.now,
    };
    const state = { ...s, tasks: s.tasks.map((t) => (t.id === id ? next : t)) };
    return withOccurrences(state, c, undefined, [push(next)]);
  },
};
