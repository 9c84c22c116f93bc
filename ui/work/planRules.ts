/** What the plan view and its board show: scope, project filter, counters, key tasks and cards. */

import type { AppState, Project, Task, TaskStatus } from "../state/document";
import { formatDuration } from "../state/dates";
import type { NewTaskFields } from "../state/operations";
import { tasksOfDay } from "../state/planDays";
import { planTasks } from "../state/repeat";
import { STATUSES } from "./taskLook";

export type Scope = "today" | "all";
export type ProjectFilter = { kind: "all" } | { kind: "unfiled" } | { kind: "project"; id: string };

export const ALL_PROJECTS: ProjectFilter = { kind: "all" };
export const KEY_SLOTS = 3;
export const PICKER_LIMIT = 8;
/** A dragged card carries its task id as plain text. */
export const DRAG_TYPE = "text/plain";

/** True when the task is in one of the projects that exist; others count as 未归类. */
function inProject(task: Task, projectIds: ReadonlySet<string>): boolean {
  return task.projectId !== null && projectIds.has(task.projectId);
}

/** A filter on a project that is gone or archived falls back to 全部. */
export function liveFilter(filter: ProjectFilter, projects: readonly Project[]): ProjectFilter {
  if (filter.kind !== "project") return filter;
  return projects.some((p) => p.id === filter.id && !p.archived) ? filter : ALL_PROJECTS;
}

/** The tasks the board and the counters show, in list order: today's plan (postponed work included) or all. */
export function visibleTasks(state: Pick<AppState, "tasks" | "projects">, scope: Scope, filter: ProjectFilter, today: string): Task[] {
  const f = liveFilter(filter, state.projects);
  const projectIds = new Set(state.projects.map((p) => p.id));
  return (scope === "today" ? tasksOfDay(state.tasks, today) : planTasks(state.tasks)).filter((t) => {
    if (f.kind === "unfiled") return !inProject(t, projectIds);
    if (f.kind === "project") return t.projectId === f.id;
    return true;
  });
}

export type StatusCounts = Record<TaskStatus, number>;

export function statusCounts(tasks: readonly Task[]): StatusCounts {
  const counts: StatusCounts = { todo: 0, doing: 0, done: 0, postponed: 0 };
  for (const t of tasks) if (t.status in counts) counts[t.status]++;
  return counts;
}

export interface BoardColumn {
  status: TaskStatus;
  label: string;
  color: string;
  tasks: Task[];
}

/** Four columns in status order; each keeps the list order of its tasks. */
export function boardColumns(tasks: readonly Task[]): BoardColumn[] {
  const columns = STATUSES.map((s) => ({ status: s.status, label: s.label, color: s.color, tasks: [] as Task[] }));
  const byStatus = new Map(columns.map((c) => [c.status as string, c]));
  // A status outside the four is drawn under 待完成, so no stored task becomes invisible.
  for (const t of tasks) (byStatus.get(t.status) ?? columns[0]).tasks.push(t);
  return columns;
}

/** Key tasks are shown only for today's plan over all projects. */
export function showsKeyTasks(scope: Scope, filter: ProjectFilter): boolean {
  return scope === "today" && filter.kind === "all";
}

/**
 * Today's key tasks in list order, those planned for today before those postponed to it (the
 * three things named for the day keep their slots); only the first three fill the slots.
 */
export function keyTasks(tasks: readonly Task[], today: string): Task[] {
  const key = tasksOfDay(tasks, today).filter((t) => t.isTop3);
  return [...key.filter((t) => t.planDate === today), ...key.filter((t) => t.planDate !== today)].slice(0, KEY_SLOTS);
}

/** The picker's choices: today's tasks that are neither key tasks nor done, at most eight. */
export function keyTaskChoices(tasks: readonly Task[], today: string): Task[] {
  return tasksOfDay(tasks, today).filter((t) => !t.isTop3 && t.status !== "done").slice(0, PICKER_LIMIT);
}

/** The ids `setTop3` gets when a task is picked for an empty slot. */
export function withKeyTask(shown: readonly Task[], picked: string): string[] {
  const ids = shown.map((t) => t.id);
  return ids.length < KEY_SLOTS && !ids.includes(picked) ? [...ids, picked] : ids;
}

/**
 * The ids `setTop3` gets when a key task is taken out of the slots: every other key task of the
 * day stays marked, those past the third too (one of them then moves up into the free slot).
 */
export function withoutKeyTask(tasks: readonly Task[], today: string, id: string): string[] {
  return tasksOfDay(tasks, today).filter((t) => t.isTop3 && t.id !== id).map((t) => t.id);
}

export function emptySlotText(index: number): string {
  return index === 0 ? "＋ 挑一件最重要的事" : "＋ 再加一件";
}

/** "顺延 {n} 次" under a key task, when it was postponed at all. */
export function postponedTimes(task: Task): string | null {
  return task.postponeCount > 0 ? `顺延 ${task.postponeCount} 次` : null;
}

export interface CardFacts {
  projectName: string | null;
  projectColor: string | null;
  /** Live spent time, shown from half a minute on. */
  spent: string | null;
  estimate: string | null;
  high: boolean;
  postponed: { text: string; alert: boolean } | null;
  steps: string | null;
}

/** A card's facts; `liveMin` is the task's spent minutes including a running stretch (`liveSpentMin`). */
export function cardFacts(task: Task, project: Project | undefined, liveMin: number): CardFacts {
  const done = task.subtasks.filter((s) => s.done).length;
  return {
    projectName: project?.name ?? null,
    projectColor: project?.color ?? null,
    spent: liveMin > 0.5 ? formatDuration(liveMin) : null,
    estimate: task.estimateMin !== null && task.estimateMin !== undefined ? `预计 ${formatDuration(task.estimateMin)}` : null,
    high: task.priority === 1,
    postponed: task.postponeCount > 0 ? { text: `顺延${task.postponeCount}`, alert: task.postponeCount >= 3 } : null,
    steps: task.subtasks.length ? `${done}/${task.subtasks.length} 步` : null,
  };
}

/** The project a task added or edited from the plan view starts with. */
export function filterProjectId(filter: ProjectFilter): string | null {
  return filter.kind === "project" ? filter.id : null;
}

/** The quick input's task: today, in the filtered project; null when the text is blank. */
export function quickTask(text: string, today: string, filter: ProjectFilter): NewTaskFields | null {
  const title = text.trim();
  if (!title) return null;
  return { title, planDate: today, projectId: filterProjectId(filter) };
}
