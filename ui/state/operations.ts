/**
 * The named operations on the state document. Each takes the current document, the
 * operation's context (one "now", the id maker) and its arguments, and returns the new
 * document, the operation's result and the records the cloud should hear about.
 * A document returned unchanged (same object) means the operation did nothing.
 */

import {
  type AppState, type DayLog, type FocusSession, type Group, type Project, type Settings, type SlicePiece, type Sticky,
  type StickyColor, type Task, type TaskStatus,
  createDayLog, createDefaultState, newId as makeId, normalizeState, MAX_SESSIONS, DEFAULT_GROUP_COLOR,
} from "./document";
import { dateKey, hourOfDay, parseDateKey } from "./dates";
import { dayText } from "./dayText";
import { newTask } from "./newTask";
import { isOnDay, postponeDays, takeUpDays } from "./planDays";
import { repeatOperations } from "./repeatOps";
import { correctPiece, cutSlice, type SampledSlice } from "./sliceEdits";
import { dayEntries, entryProblem, placeEntry, splitEntry, withDayEntries, withTimerStretch, type DayEntry, type EntryDraft } from "./timeEntries";
import { carryBook } from "./syncBook";

export type RecordType = "task" | "note" | "sticky" | "log" | "week" | "session" | "group" | "project";

export type CloudEffect =
  /**
   * `derived`: a record that a rule made alike on every computer (a repeating task's occurrence).
   * Its version counts as older than any edit, so a deletion or change made elsewhere wins.
   */
  | { kind: "push"; type: RecordType; record: unknown; derived?: boolean }
  | { kind: "delete"; type: RecordType; id: string };

export interface OpContext {
  now: number;
  newId: (prefix: string) => string;
}

export interface OpOutcome<R = void> {
  state: AppState;
  result: R;
  cloud: CloudEffect[];
}

const push = (type: RecordType, record: unknown): CloudEffect => ({ kind: "push", type, record });
const del = (type: RecordType, id: string): CloudEffect => ({ kind: "delete", type, id });
const same = <R>(state: AppState, result: R): OpOutcome<R> => ({ state, result, cloud: [] });

export interface NewTaskFields {
  title: string;
  planDate: string;
  projectId?: string | null;
  groupId?: string | null;
  note?: string;
  status?: TaskStatus;
  priority?: Task["priority"];
  isTop3?: boolean;
  estimateMin?: number | null;
  subtasks?: Task["subtasks"];
  due?: Task["due"];
}

/**
 * Banks the running timer's minutes into its task (if it still exists), keeps the stretch among
 * the task's entries, and clears `running`.
 */
export function foldRunningTimer(
  state: AppState,
  at: number,
  newId: (prefix: string) => string = (prefix) => makeId(prefix, at),
): { state: AppState; task: Task | null } {
  const running = state.running;
  if (!running) return { state, task: null };
  const minutes = Math.max(0, (at - running.startedAt) / 60000);
  let folded: Task | null = null;
  const tasks = state.tasks.map((t) => {
    if (t.id !== running.taskId) return t;
    const entries = withTimerStretch(t, running.startedAt, at, () => newId("e"));
    folded = { ...t, spentMin: t.spentMin + minutes, updatedAt: at, ...(entries ? { entries } : {}) };
    return folded;
  });
  return { state: { ...state, tasks: folded ? tasks : state.tasks, running: null }, task: folded };
}

/**
 * Replaces day `key`'s entries by `change` of them (null: nothing to change), moving the minutes
 * that changed hands into the tasks' `spentMin`; pushes each task whose entries changed.
 */
function changeEntries(
  s: AppState,
  c: OpContext,
  key: string,
  change: (entries: DayEntry[]) => DayEntry[] | null,
  before: DayEntry[] = dayEntries(s.tasks, key),
): OpOutcome<boolean> {
  const after = change(before);
  if (!after) return same(s, false);
  const r = withDayEntries(s.tasks, key, before, after, c.now);
  return { state: { ...s, tasks: r.tasks }, result: true, cloud: r.changed.map((t) => push("task", t)) };
}

/** Replaces day `key`'s slice corrections by `change` of them; pushes the day. */
function changeSliceEdits(s: AppState, key: string, change: (edits: NonNullable<DayLog["sliceEdits"]>) => DayLog["sliceEdits"] | null): OpOutcome {
  const day = s.logs[key] ?? createDayLog(key);
  const edits = change(day.sliceEdits ?? {});
  if (!edits) return same(s, undefined);
  const changedDay = { ...day, sliceEdits: edits };
  return { state: { ...s, logs: { ...s.logs, [key]: changedDay } }, result: undefined, cloud: [push("log", changedDay)] };
}

/** One piece of a sampled slice, as the views hand it to the slice operations. */
export interface SliceTarget {
  slice: SampledSlice;
  piece: number;
}

/**
 * Whole minutes of `at` past the work end hour of the day `key`, never negative. A clock-out
 * after that day's midnight (a day closed at 00:10) counts the hours past midnight as well.
 */
export function overtimeMinutes(at: number, workEndHour: number, key: string = dateKey(at)): number {
  const laterDays = Math.max(0, Math.round((parseDateKey(dateKey(at)).getTime() - parseDateKey(key).getTime()) / 86_400_000));
  return Math.max(0, Math.round((laterDays * 24 + hourOfDay(at) - workEndHour) * 60));
}

/** The push of a task whose timer an operation on another task banked: its minutes changed too. */
const bankedElsewhere = (banked: Task | null, id: string): CloudEffect[] => (banked && banked.id !== id ? [push("task", banked)] : []);

function replaceTask(state: AppState, id: string, change: (t: Task) => Task): { state: AppState; task: Task | null } {
  let changed: Task | null = null;
  const tasks = state.tasks.map((t) => (t.id === id ? (changed = change(t)) : t));
  return changed ? { state: { ...state, tasks }, task: changed } : { state, task: null };
}

function withDay(state: AppState, key: string, change: (d: DayLog) => DayLog): { state: AppState; day: DayLog } {
  const day = change(state.logs[key] ?? createDayLog(key));
  return { state: { ...state, logs: { ...state.logs, [key]: day } }, day };
}

function mergeById<T extends { id: string }>(list: T[], id: string, changes: Partial<T>): { list: T[]; item: T | null } {
  let item: T | null = null;
  const next = list.map((x) => (x.id === id ? (item = { ...x, ...changes }) : x));
  return { list: item ? next : list, item };
}

const isBlank = (s: string | undefined | null): boolean => !s || s.trim() === "";

export const operations = {
  // --- tasks and the timer ---------------------------------------------------------------
  addTask(s: AppState, c: OpContext, f: NewTaskFields): OpOutcome<string> {
    const task = newTask(c, f);
    return { state: { ...s, tasks: [...s.tasks, task] }, result: task.id, cloud: [push("task", task)] };
  },

  updateTask(s: AppState, c: OpContext, id: string, changes: Partial<Task>): OpOutcome {
    const r = replaceTask(s, id, (t) => ({ ...t, ...changes, updatedAt: c.now }));
    return { state: r.state, result: undefined, cloud: r.task ? [push("task", r.task)] : [] };
  },

  removeTask(s: AppState, _c: OpContext, id: string): OpOutcome {
    const exists = s.tasks.some((t) => t.id === id);
    const runsHere = s.running?.taskId === id;
    if (!exists && !runsHere) return same(s, undefined);
    return {
      state: { ...s, tasks: s.tasks.filter((t) => t.id !== id), running: runsHere ? null : s.running },
      result: undefined,
      cloud: exists ? [del("task", id)] : [],
    };
  },

  setStatus(s: AppState, c: OpContext, id: string, status: TaskStatus): OpOutcome {
    if (!s.tasks.some((t) => t.id === id)) return same(s, undefined);
    // Only the running task's own change of status (to anything but "doing") stops its timer;
    // moving another card leaves the timer running.
    const stopsTimer = status !== "doing" && s.running?.taskId === id;
    const folded = stopsTimer ? foldRunningTimer(s, c.now, c.newId) : { state: s, task: null };
    const r = replaceTask(folded.state, id, (t) => ({
      ...t,
      status,
      updatedAt: c.now,
      doneAt: status === "done" ? c.now : null,
      postponeCount: status === "postponed" ? t.postponeCount + 1 : t.postponeCount,
      // Postponing puts the task on the next working day; any other status takes it up again.
      postponedTo: status === "postponed" ? postponeDays(t, dateKey(c.now)) : [...takeUpDays(t, dateKey(c.now))],
    }));
    return { state: r.state, result: undefined, cloud: [...bankedElsewhere(folded.task, id), push("task", r.task)] };
  },

  startTimer(s: AppState, c: OpContext, id: string): OpOutcome {
    const folded = foldRunningTimer(s, c.now, c.newId);
    const r = replaceTask(folded.state, id, (t) => ({ ...t, status: "doing", updatedAt: c.now, postponedTo: [...takeUpDays(t, dateKey(c.now))] }));
    return {
      state: { ...r.state, running: { taskId: id, startedAt: c.now } },
      result: undefined,
      cloud: [...bankedElsewhere(folded.task, id), ...(r.task ? [push("task", r.task)] : [])],
    };
  },

  stopTimer(s: AppState, c: OpContext): OpOutcome {
    if (!s.running) return same(s, undefined);
    const r = foldRunningTimer(s, c.now, c.newId);
    return { state: r.state, result: undefined, cloud: r.task ? [push("task", r.task)] : [] };
  },

  // --- time entries and corrections of sampled slices -------------------------------------
  /** Adds a session by hand (补一段) to day `key`; false when `entryProblem` refuses the draft or the task is missing. */
  addEntry(s: AppState, c: OpContext, key: string, draft: EntryDraft): OpOutcome<boolean> {
    if (entryProblem(draft, key, c.now, s.running) || !s.tasks.some((t) => t.id === draft.taskId)) return same(s, false);
    const entry: DayEntry = { id: c.newId("e"), taskId: draft.taskId, start: draft.start, end: draft.end, source: "manual" };
    return changeEntries(s, c, key, (entries) => placeEntry(entries, entry, () => c.newId("e")));
  },

  /** Changes an entry's span or its task; false when the entry is missing or the change refused. */
  updateEntry(s: AppState, c: OpContext, key: string, id: string, changes: Partial<EntryDraft>): OpOutcome<boolean> {
    const day = dayEntries(s.tasks, key);
    const entry = day.find((e) => e.id === id);
    if (!entry) return same(s, false);
    const next: DayEntry = { ...entry, ...changes };
    // An entry recorded up to now (the clock may have moved back since) may keep its end.
    if (entryProblem(next, key, Math.max(c.now, entry.end), s.running)) return same(s, false);
    if (next.taskId !== entry.taskId && !s.tasks.some((t) => t.id === next.taskId)) return same(s, false);
    return changeEntries(s, c, key, (entries) => placeEntry(entries, next, () => c.newId("e")), day);
  },

  splitEntry(s: AppState, c: OpContext, key: string, id: string, at: number): OpOutcome<boolean> {
    return changeEntries(s, c, key, (entries) => {
      const entry = entries.find((e) => e.id === id);
      const parts = entry && splitEntry(entry, at, () => c.newId("e"));
      return parts ? entries.flatMap((e) => (e === entry ? parts : [e])) : null;
    });
  },

  removeEntry(s: AppState, c: OpContext, key: string, id: string): OpOutcome<boolean> {
    return changeEntries(s, c, key, (entries) => (entries.some((e) => e.id === id) ? entries.filter((e) => e.id !== id) : null));
  },

  /** Merges `changes` into each of the pieces named (a category, a task or project, deleted). */
  correctSlices(s: AppState, _c: OpContext, key: string, targets: SliceTarget[], changes: SlicePiece): OpOutcome {
    if (targets.length === 0) return same(s, undefined);
    return changeSliceEdits(s, key, (edits) => {
      const next = { ...edits };
      for (const t of targets) next[t.slice.id] = correctPiece(next[t.slice.id], t.slice, t.piece, changes);
      return next;
    });
  },

  cutSlice(s: AppState, _c: OpContext, key: string, slice: SampledSlice, at: number): OpOutcome {
    return changeSliceEdits(s, key, (edits) => {
      const cut = cutSlice(edits[slice.id], slice, at);
      return cut ? { ...edits, [slice.id]: cut } : null;
    });
  },

  /** Takes back every correction of the slices named. */
  restoreSlices(s: AppState, _c: OpContext, key: string, sliceIds: string[]): OpOutcome {
    return changeSliceEdits(s, key, (edits) => {
      if (!sliceIds.some((id) => id in edits)) return null;
      const next = { ...edits };
      for (const id of sliceIds) delete next[id];
      return next;
    });
  },

  /** Forgets the corrections of day `key`'s slices from `since` on, as the samples are cleared. */
  clearSliceEdits(s: AppState, _c: OpContext, key: string, since: number): OpOutcome {
    return changeSliceEdits(s, key, (edits) => {
      const kept = Object.fromEntries(Object.entries(edits).filter(([, e]) => e.end < since));
      return Object.keys(kept).length === Object.keys(edits).length ? null : kept;
    });
  },

  toggleSubtask(s: AppState, c: OpContext, taskId: string, subtaskId: string): OpOutcome {
    if (!s.tasks.some((t) => t.id === taskId && t.subtasks.some((x) => x.id === subtaskId))) return same(s, undefined);
    const r = replaceTask(s, taskId, (t) => ({
      ...t,
      subtasks: t.subtasks.map((x) => (x.id === subtaskId ? { ...x, done: !x.done } : x)),
      updatedAt: c.now,
    }));
    return { state: r.state, result: undefined, cloud: r.task ? [push("task", r.task)] : [] };
  },

  addSubtask(s: AppState, c: OpContext, taskId: string, title: string): OpOutcome {
    const trimmed = title.trim();
    if (!trimmed) return same(s, undefined);
    const r = replaceTask(s, taskId, (t) => ({
      ...t,
      subtasks: [...t.subtasks, { id: c.newId("sub"), title: trimmed, done: false }],
      updatedAt: c.now,
    }));
    return { state: r.state, result: undefined, cloud: r.task ? [push("task", r.task)] : [] };
  },

  // Only the tasks whose mark changes are changed records: the others are neither copied nor
  // sent, so a key-task choice never wins over an edit of those tasks made elsewhere.
  setTop3(s: AppState, c: OpContext, key: string, ids: string[]): OpOutcome {
    const cloud: CloudEffect[] = [];
    const tasks = s.tasks.map((t) => {
      if (!isOnDay(t, key) || t.isTop3 === ids.includes(t.id)) return t;
      const next = { ...t, isTop3: !t.isTop3, updatedAt: c.now };
      cloud.push(push("task", next));
      return next;
    });
    return cloud.length ? { state: { ...s, tasks }, result: undefined, cloud } : same(s, undefined);
  },

  // --- quick notes and sticky notes ------------------------------------------------------
  addNote(s: AppState, c: OpContext, content: string, taskId: string | null = null): OpOutcome {
    const trimmed = content.trim();
    if (!trimmed) return same(s, undefined);
    const note = { id: c.newId("n"), content: trimmed, taskId, createdAt: c.now };
    return { state: { ...s, notes: [note, ...s.notes] }, result: undefined, cloud: [push("note", note)] };
  },

  removeNote(s: AppState, _c: OpContext, id: string): OpOutcome {
    if (!s.notes.some((n) => n.id === id)) return same(s, undefined);
    return { state: { ...s, notes: s.notes.filter((n) => n.id !== id) }, result: undefined, cloud: [del("note", id)] };
  },

  addSticky(s: AppState, c: OpContext, content: string, color: StickyColor = "green"): OpOutcome<string> {
    const sticky: Sticky = { id: c.newId("st"), content, color, pinned: false, createdAt: c.now, updatedAt: c.now };
    return { state: { ...s, stickies: [sticky, ...s.stickies] }, result: sticky.id, cloud: [push("sticky", sticky)] };
  },

  updateSticky(s: AppState, c: OpContext, id: string, changes: Partial<Pick<Sticky, "content" | "color" | "pinned">>): OpOutcome {
    const r = mergeById<Sticky>(s.stickies, id, { ...changes, updatedAt: c.now });
    if (!r.item) return same(s, undefined);
    return { state: { ...s, stickies: r.list }, result: undefined, cloud: [push("sticky", r.item)] };
  },

  removeSticky(s: AppState, _c: OpContext, id: string): OpOutcome {
    if (!s.stickies.some((x) => x.id === id)) return same(s, undefined);
    return { state: { ...s, stickies: s.stickies.filter((x) => x.id !== id) }, result: undefined, cloud: [del("sticky", id)] };
  },

  // --- day records, clock and reports ----------------------------------------------------
  generateDaily(s: AppState, _c: OpContext, key: string): OpOutcome {
    const text = dayText(s, key);
    const r = withDay(s, key, (d) => ({ ...d, autoSummary: text, finalSummary: isBlank(d.finalSummary) ? text : d.finalSummary }));
    return { state: r.state, result: undefined, cloud: [push("log", r.day)] };
  },

  saveLog(s: AppState, _c: OpContext, key: string, changes: Partial<DayLog>): OpOutcome {
    const r = withDay(s, key, (d) => ({ ...d, ...changes }));
    return { state: r.state, result: undefined, cloud: [push("log", r.day)] };
  },

  clockIn(s: AppState, c: OpContext, key: string): OpOutcome {
    if (s.logs[key]?.clockIn) return same(s, undefined);
    const r = withDay(s, key, (d) => ({ ...d, clockIn: c.now }));
    return { state: r.state, result: undefined, cloud: [push("log", r.day)] };
  },

  clockOut(s: AppState, c: OpContext, key: string): OpOutcome {
    const text = dayText(s, key);
    const r = withDay(s, key, (d) => ({
      ...d,
      clockOut: c.now,
      overtimeMin: overtimeMinutes(c.now, s.settings.workEndHour, key),
      // Only a truly empty text is filled here; a whitespace-only log counts as written.
      autoSummary: d.autoSummary ? d.autoSummary : text,
      finalSummary: d.finalSummary ? d.finalSummary : text,
    }));
    return { state: r.state, result: undefined, cloud: [push("log", r.day)] };
  },

  saveWeeklyLog(s: AppState, _c: OpContext, weekKey: string, text: string): OpOutcome {
    return {
      state: { ...s, weeklyLogs: { ...s.weeklyLogs, [weekKey]: text } },
      result: undefined,
      cloud: [push("week", { key: weekKey, content: text })],
    };
  },

  addSession(s: AppState, _c: OpContext, session: FocusSession): OpOutcome {
    return {
      state: { ...s, sessions: [session, ...s.sessions].slice(0, MAX_SESSIONS) },
      result: undefined,
      cloud: [push("session", session)],
    };
  },

  // --- projects and work categories ------------------------------------------------------
  addGroup(s: AppState, c: OpContext, name: string, color: string = DEFAULT_GROUP_COLOR): OpOutcome {
    const trimmed = name.trim();
    if (!trimmed) return same(s, undefined);
    const group: Group = { id: c.newId("g"), name: trimmed, color, order: s.groups.length };
    return { state: { ...s, groups: [...s.groups, group] }, result: undefined, cloud: [push("group", group)] };
  },

  updateGroup(s: AppState, _c: OpContext, id: string, changes: Partial<Omit<Group, "id">>): OpOutcome {
    const r = mergeById<Group>(s.groups, id, changes);
    if (!r.item) return same(s, undefined);
    return { state: { ...s, groups: r.list }, result: undefined, cloud: [push("group", r.item)] };
  },

  removeGroup(s: AppState, _c: OpContext, id: string): OpOutcome {
    if (!s.groups.some((g) => g.id === id)) return same(s, undefined);
    const cloud: CloudEffect[] = [del("group", id)];
    const projects = s.projects.map((p) => {
      if (!p.groupIds.includes(id)) return p;
      const next = { ...p, groupIds: p.groupIds.filter((g) => g !== id) };
      cloud.push(push("project", next));
      return next;
    });
    const tasks = s.tasks.map((t) => {
      if (t.groupId !== id) return t;
      const next = { ...t, groupId: null };
      cloud.push(push("task", next));
      return next;
    });
    return { state: { ...s, groups: s.groups.filter((g) => g.id !== id), projects, tasks }, result: undefined, cloud };
  },

  addProject(s: AppState, c: OpContext, name: string, color: string, groupIds: string[] = []): OpOutcome {
    const trimmed = name.trim();
    if (!trimmed) return same(s, undefined);
    const project: Project = { id: c.newId("p"), name: trimmed, color, archived: false, groupIds };
    return { state: { ...s, projects: [...s.projects, project] }, result: undefined, cloud: [push("project", project)] };
  },

  updateProject(s: AppState, _c: OpContext, id: string, changes: Partial<Pick<Project, "name" | "color" | "groupIds" | "archived">>): OpOutcome {
    const r = mergeById<Project>(s.projects, id, changes);
    if (!r.item) return same(s, undefined);
    return { state: { ...s, projects: r.list }, result: undefined, cloud: [push("project", r.item)] };
  },

  removeProject(s: AppState, _c: OpContext, id: string): OpOutcome {
    if (!s.projects.some((p) => p.id === id)) return same(s, undefined);
    const cloud: CloudEffect[] = [del("project", id)];
    const tasks = s.tasks.map((t) => {
      if (t.projectId !== id) return t;
      const next = { ...t, projectId: null };
      cloud.push(push("task", next));
      return next;
    });
    return { state: { ...s, projects: s.projects.filter((p) => p.id !== id), tasks }, result: undefined, cloud };
  },

  // --- settings and whole-document operations --------------------------------------------
  updateSettings(s: AppState, _c: OpContext, changes: Partial<Settings>): OpOutcome {
    return same({ ...s, settings: { ...s.settings, ...changes } }, undefined);
  },

  setWorkEndHour(s: AppState, _c: OpContext, hour: number): OpOutcome {
    return same({ ...s, settings: { ...s.settings, workEndHour: hour } }, undefined);
  },

  replaceState(s: AppState, c: OpContext, doc: unknown): OpOutcome {
    return same(carryBook(normalizeState(doc, c.now), s), undefined);
  },

  /**
   * Takes a document the cloud sync made from this one in the same turn (a merged pull, an
   * acknowledged push): already normal, so it is not normalised again, and nothing is sent.
   */
  applyCloud(_s: AppState, _c: OpContext, doc: AppState): OpOutcome {
    return same(doc, undefined);
  },

  importState(s: AppState, c: OpContext, text: string): OpOutcome<boolean> {
    let value: unknown;
    try {
      value = JSON.parse(text);
    } catch {
      return same(s, false);
    }
    if (value === null || typeof value !== "object" || !Array.isArray((value as { tasks?: unknown }).tasks)) return same(s, false);
    try {
      return same(carryBook(normalizeState(value, c.now), s), true);
    } catch {
      return same(s, false);
    }
  },

  reset(s: AppState, c: OpContext): OpOutcome {
    return same(carryBook({ ...createDefaultState(c.now), settings: s.settings }, s), undefined);
  },

  // --- repeating tasks (repeatOps.ts) ----------------------------------------------------
  ...repeatOperations,
};

export type Operations = typeof operations;
export type OpName = keyof Operations;
export type OpArgs<N extends OpName> = Operations[N] extends (s: AppState, c: OpContext, ...args: infer A) => unknown ? A : never;
export type OpResult<N extends OpName> = ReturnType<Operations[N]>["result"];
