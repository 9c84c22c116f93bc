/**
 * Timed work as entries: the task timer's sessions and the ones added by hand (补一段), kept in
 * each task's record. A day's entries are those of every task that start on it. The user's
 * change wins: an entry placed or moved over others takes the time it covers from them, so a
 * day's entries never overlap; each task's `spentMin` follows the minutes its entries gained or lost.
 */

import type { Running, Task, TimeEntry } from "./document";
import { dateKey } from "./dates";

/** Timer stretches shorter than this (a start and a pause in one go) are not kept as entries. */
export const MIN_TIMER_ENTRY_MS = 30_000;

export const ENTRY_TEXTS = {
  endBeforeStart: "结束要晚于开始",
  otherDay: "开始时间要在这一天里",
  future: "这段时间还没到",
  running: "和正在计时的这一段重叠了，先停下计时再改",
  noTask: "先选一个任务",
} as const;

/** An entry with the task it belongs to. */
export interface DayEntry extends TimeEntry {
  taskId: string;
}

const byStart = (a: TimeEntry, b: TimeEntry) => a.start - b.start || a.end - b.end;

const dated = new WeakMap<Task, [string, DayEntry][]>();

/** A task's entries with the date key of each start, worked out once per task record. */
function datedEntries(t: Task): [string, DayEntry][] {
  let list = dated.get(t);
  if (!list) {
    list = (t.entries ?? []).map((e) => [dateKey(e.start), { ...e, taskId: t.id }]);
    dated.set(t, list);
  }
  return list;
}

// Records are never changed in place, so a task list's entries stay what they were: the index
// of a list is made once (from each task's part, kept per task record), or handed on by the
// change of one day's entries that made the list.
const indexes = new WeakMap<readonly Task[], Map<string, DayEntry[]>>();

/** Every task's entries by the date key of their start, each list sorted by start. */
export function entriesByDay(tasks: readonly Task[]): Map<string, DayEntry[]> {
  let index = indexes.get(tasks);
  if (index) return index;
  index = new Map();
  for (let i = 0; i < tasks.length; i++) {
    const t = tasks[i];
    if (t.entries === undefined || t.entries.length === 0) continue;
    for (const [key, e] of datedEntries(t)) {
      const list = index.get(key);
      if (list) list.push(e);
      else index.set(key, [e]);
    }
  }
  for (const list of index.values()) list.sort(byStart);
  indexes.set(tasks, index);
  return index;
}

const NONE: DayEntry[] = [];

/** The entries of the tasks that start on day `key`, sorted by start. */
export const dayEntries = (tasks: readonly Task[], key: string): DayEntry[] => entriesByDay(tasks).get(key) ?? NONE;

const byId = new WeakMap<readonly Task[], Map<string, Task>>();

/** The tasks of a list by id, made once per list. */
export function tasksById(tasks: readonly Task[]): Map<string, Task> {
  let map = byId.get(tasks);
  if (!map) {
    map = new Map();
    for (const t of tasks) map.set(t.id, t);
    byId.set(tasks, map);
  }
  return map;
}

/**
 * `entry` placed among `others` (the entry with its id is taken out first): what of them it
 * covers is cut away. One it lies inside is split in two, the later part under a new id; one it
 * covers whole is dropped. Sorted by start.
 */
export function placeEntry(others: readonly DayEntry[], entry: DayEntry, newId: () => string): DayEntry[] {
  const out: DayEntry[] = [];
  for (const e of others) {
    if (e.id === entry.id) continue;
    if (e.end <= entry.start || e.start >= entry.end) {
      out.push(e);
      continue;
    }
    if (e.start < entry.start) out.push({ ...e, end: entry.start });
    if (e.end > entry.end) out.push(e.start < entry.start ? { ...e, id: newId(), start: entry.end } : { ...e, start: entry.end });
  }
  out.push(entry);
  return out.sort(byStart);
}

/** The entry split at `at`, the later part under a new id; null unless `at` lies strictly inside. */
export function splitEntry<E extends TimeEntry>(entry: E, at: number, newId: () => string): [E, E] | null {
  if (!(at > entry.start && at < entry.end)) return null;
  return [{ ...entry, end: at }, { ...entry, id: newId(), start: at }];
}

/**
 * The task's entries with the timer's stretch `startedAt`–`at` kept: a stretch that starts where
 * one of its timer entries ends (the timer was banked and kept running) lengthens that entry;
 * one under 30 seconds is not kept (null).
 */
export function withTimerStretch(task: Task, startedAt: number, at: number, newId: () => string): TimeEntry[] | null {
  const entries = task.entries ?? [];
  const last = entries.find((e) => e.source === "timer" && e.end === startedAt);
  if (last && at > startedAt) return entries.map((e) => (e === last ? { ...e, end: at } : e));
  if (at - startedAt < MIN_TIMER_ENTRY_MS) return null;
  return [...entries, { id: newId(), start: startedAt, end: at, source: "timer" as const }].sort(byStart);
}

const minutes = (e: TimeEntry) => (e.end - e.start) / 60000;

/**
 * The tasks after day `key`'s entries went from `before` to `after`: each task touched gets its
 * entries of that day from `after`, the minutes it gained or lost added to `spentMin` (never
 * below 0) and `updatedAt` now. `changed` lists those tasks.
 */
export function withDayEntries(tasks: Task[], key: string, before: readonly DayEntry[], after: readonly DayEntry[], now: number): { tasks: Task[]; changed: Task[] } {
  const was = new Map<string, DayEntry[]>();
  const next = new Map<string, DayEntry[]>();
  for (const e of before) was.set(e.taskId, [...(was.get(e.taskId) ?? []), e]);
  for (const e of after) next.set(e.taskId, [...(next.get(e.taskId) ?? []), e]);
  const beforeIds = new Set(before.map((e) => e.id));
  const changed: Task[] = [];
  const out = tasks.map((t) => {
    const id = t.id;
    if (!was.has(id) && !next.has(id)) return t;
    const gained = (next.get(t.id) ?? []).reduce((n, e) => n + minutes(e), 0) - (was.get(t.id) ?? []).reduce((n, e) => n + minutes(e), 0);
    const kept = (t.entries ?? []).filter((e) => !beforeIds.has(e.id));
    const mine = (next.get(t.id) ?? []).map(({ taskId: _, ...e }) => e);
    const task = { ...t, entries: [...kept, ...mine].sort(byStart), spentMin: Math.max(0, t.spentMin + gained), updatedAt: now };
    changed.push(task);
    return task;
  });
  if (changed.length === 0) return { tasks, changed };
  // Only day `key` changed: the new list's index is the old one with that day's list replaced.
  const old = indexes.get(tasks);
  if (old && after.every((e) => dateKey(e.start) === key)) {
    const index = new Map(old);
    if (after.length) index.set(key, [...after].sort(byStart));
    else index.delete(key);
    indexes.set(out, index);
  }
  return { tasks: out, changed };
}

export interface EntryDraft {
  taskId: string;
  start: number;
  end: number;
}

/**
 * Why an entry cannot be placed on day `key` as drafted, or null when it can: it needs a task,
 * must start that day, end after its start and not after now, and keep clear of the stretch the
 * timer is running now.
 */
export function entryProblem(draft: Partial<EntryDraft>, key: string, now: number, running: Running | null): string | null {
  if (!draft.taskId) return ENTRY_TEXTS.noTask;
  if (draft.start === undefined || draft.end === undefined || !(draft.end > draft.start)) return ENTRY_TEXTS.endBeforeStart;
  if (dateKey(draft.start) !== key) return ENTRY_TEXTS.otherDay;
  if (draft.end > now) return ENTRY_TEXTS.future;
  if (running && draft.end > running.startedAt) return ENTRY_TEXTS.running;
  return null;
}
