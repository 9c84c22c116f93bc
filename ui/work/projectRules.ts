/** The projects view's figures: per-project counts, the task list by category, unfiled tasks. */

import type { AppState, Group, Project, Running, Task } from "../state/document";
import { addDays, weekStart } from "../state/dates";
import { OTHER_SECTION, taskCategoryId } from "../state/dayText";
import { isSeries } from "../state/repeat";
import { liveSpentMin } from "./timer";

export interface ProjectFigures {
  project: Project;
  total: number;
  done: number;
  doing: number;
  postponed: number;
  spentMin: number;
  /** Done tasks whose `doneAt` falls in the current Monday-to-Sunday week. */
  weekDone: number;
  /** round(done ÷ total × 100), 0 without tasks. */
  percent: number;
}

/** One row per project in stored order, from one pass over the tasks. */
/** `running`, where given, adds the running stretch up to `now` to its task's project. */
export function projectFigures(state: Pick<AppState, "projects" | "tasks"> & { running?: Running | null }, now: number): ProjectFigures[] {
  const from = weekStart(now).getTime();
  const to = addDays(weekStart(now), 7).getTime();
  const rows = new Map<string, ProjectFigures>();
  for (const project of state.projects) {
    rows.set(project.id, { project, total: 0, done: 0, doing: 0, postponed: 0, spentMin: 0, weekDone: 0, percent: 0 });
  }
  for (const t of state.tasks) {
    // A repeating series is no task of the project: its occurrences are.
    const row = t.projectId === null || isSeries(t) ? undefined : rows.get(t.projectId);
    if (!row) continue;
    row.total++;
    row.spentMin += state.running ? liveSpentMin(t, state.running, now) : t.spentMin;
    if (t.status === "done") {
      row.done++;
      if (t.doneAt !== null && t.doneAt >= from && t.doneAt < to) row.weekDone++;
    } else if (t.status === "doing") row.doing++;
    else if (t.status === "postponed") row.postponed++;
  }
  const list = [...rows.values()];
  for (const row of list) row.percent = row.total ? Math.round((row.done / row.total) * 100) : 0;
  return list;
}

export function tasksOfProject(tasks: readonly Task[], projectId: string): Task[] {
  return tasks.filter((t) => t.projectId === projectId && !isSeries(t));
}

export interface TaskSection {
  key: string;
  name: string;
  color: string;
  tasks: Task[];
}

export const UNCHOSEN_SECTION = "未选分类";

/** Not done first, otherwise in stored order. */
export function notDoneFirst(tasks: readonly Task[]): Task[] {
  return [...tasks.filter((t) => t.status !== "done"), ...tasks.filter((t) => t.status === "done")];
}

/**
 * A project card's task list: one section per carried category (in the project's order) with
 * the tasks whose effective category it is, then 未选分类 for the rest; empty sections dropped.
 */
export function projectSections(state: AppState, project: Project, tasks: readonly Task[]): TaskSection[] {
  const carried = project.groupIds
    .map((id) => state.groups.find((g) => g.id === id))
    .filter((g): g is Group => g !== undefined);
  const sections: TaskSection[] = carried.map((g) => ({ key: g.id, name: g.name, color: g.color, tasks: [] }));
  const unchosen: TaskSection = { key: "", name: UNCHOSEN_SECTION, color: OTHER_SECTION.color, tasks: [] };
  const byId = new Map(sections.map((s) => [s.key, s]));
  for (const t of notDoneFirst(tasks)) {
    const id = taskCategoryId(state, t);
    (id === null ? unchosen : byId.get(id) ?? unchosen).tasks.push(t);
  }
  return [...sections, unchosen].filter((s) => s.tasks.length > 0);
}

/** MM-DD of a date key, as the project card lists a task's day. */
export function monthDay(key: string): string {
  return /^\d{4}-\d{2}-\d{2}$/.test(key) ? key.slice(5) : "";
}

/** Categories sorted by `order`, each with how many projects carry it. */
export function categoriesInUse(state: Pick<AppState, "projects" | "groups">): { group: Group; projects: number }[] {
  return [...state.groups]
    .sort((a, b) => a.order - b.order)
    .map((group) => ({ group, projects: state.projects.filter((p) => p.groupIds.includes(group.id)).length }));
}

export const UNFILED_SHOWN = 12;

/** Tasks without a project (or whose project is gone): the count and the first twelve. */
export function unfiledTasks(state: Pick<AppState, "projects" | "tasks">): { count: number; shown: Task[] } {
  const ids = new Set(state.projects.map((p) => p.id));
  const all = state.tasks.filter((t) => (t.projectId === null || !ids.has(t.projectId)) && !isSeries(t));
  return { count: all.length, shown: all.slice(0, UNFILED_SHOWN) };
}

/** Adds the category to the project's `groupIds`, or takes it out. */
export function toggledGroups(groupIds: readonly string[], id: string): string[] {
  return groupIds.includes(id) ? groupIds.filter((g) => g !== id) : [...groupIds, id];
}

/** The new-project row's all-or-nothing chip: "全部带入" chooses all, "全不选" once all are chosen. */
export function allOrNone(chosen: readonly string[], groups: readonly Group[]): { label: string; next: string[] } {
  const all = groups.length > 0 && groups.every((g) => chosen.includes(g.id));
  return all
    ? { label: "全不选", next: [] }
    : { label: "全部带入", next: [...groups].sort((a, b) => a.order - b.order).map((g) => g.id) };
}
