/** The task editor's rules: its draft, the category choice, and what saving calls. */

import { dateKey } from "../state/dates";
import type { Group, Priority, Project, Subtask, Task, TaskStatus } from "../state/document";
import { currentPlanDay } from "../state/planDays";
import type { StoreOps } from "../state/store";
import { dueOfDraft, repeatComplete, repeatDraftOf, ruleOf, type EditScope, type RepeatDraft } from "./repeatEditor";

export interface EditorDefaults {
  planDate: string;
  status: TaskStatus;
  projectId: string | null;
  /** The title a new task starts with (the tag of the view's tag filter); empty unless given. */
  title?: string;
}

export interface Draft {
  title: string;
  projectId: string | null;
  groupId: string | null;
  planDate: string;
  priority: Priority;
  status: TaskStatus;
  /** The estimate as typed: digits only, blank for none. */
  estimate: string;
  note: string;
  subtasks: Subtask[];
  /** The due day and time as chosen (repeatEditor.ts); a series has a time only. */
  dueDate: string;
  dueTime: string;
  /** How it repeats; null: it does not. */
  repeat: RepeatDraft | null;
  /** For one occurrence of a series: whether saving changes it alone or the whole series. */
  scope: EditScope;
}

export const ESTIMATE_PRESETS = [15, 30, 60, 120] as const;

const projectOf = (projects: readonly Project[], id: string | null) => (id === null ? undefined : projects.find((p) => p.id === id));

/** The only category a project carries, else null. */
function soleGroup(projects: readonly Project[], projectId: string | null): string | null {
  const p = projectOf(projects, projectId);
  return p && p.groupIds.length === 1 ? p.groupIds[0] : null;
}

export function newDraft(defaults: EditorDefaults, projects: readonly Project[]): Draft {
  return {
    title: defaults.title ?? "",
    projectId: defaults.projectId,
    groupId: soleGroup(projects, defaults.projectId),
    planDate: defaults.planDate,
    priority: 2,
    status: defaults.status,
    estimate: "",
    note: "",
    subtasks: [],
    dueDate: "",
    dueTime: "",
    repeat: null,
    scope: "one",
  };
}

/** The draft of a stored task; `series` is the series of an occurrence, whose rule it shows. */
export function draftOf(task: Task, series: Task | null = null): Draft {
  const rule = task.repeat ?? series?.repeat ?? null;
  return {
    title: task.title,
    projectId: task.projectId,
    groupId: task.groupId,
    // A postponed task shows the day it went to; its own day stays on record until the date is
    // changed. A series shows the day it starts.
    planDate: task.repeat ? task.repeat.start : (currentPlanDay(task) ?? ""),
    priority: task.priority,
    status: task.status,
    estimate: task.estimateMin === null || task.estimateMin === undefined ? "" : String(task.estimateMin),
    note: task.note ?? "",
    subtasks: task.subtasks.map((s) => ({ ...s })),
    dueDate: task.due?.date ?? "",
    dueTime: task.due?.time ?? "",
    repeat: rule ? repeatDraftOf(rule) : null,
    scope: "one",
  };
}

export interface CategoryChoice {
  groups: Group[];
  emptyLabel: string;
  disabled: boolean;
}

/**
 * The categories the select offers, sorted by `order`: those the chosen project carries, or all
 * without a project. A stored category outside that list stays visible as the current choice,
 * so opening and saving a task never drops it unseen.
 */
export function categoryChoice(groups: readonly Group[], projects: readonly Project[], draft: Pick<Draft, "projectId" | "groupId">): CategoryChoice {
  const project = projectOf(projects, draft.projectId);
  const sorted = [...groups].sort((a, b) => a.order - b.order);
  const allowed = project ? sorted.filter((g) => project.groupIds.includes(g.id)) : sorted;
  const current = draft.groupId === null ? undefined : sorted.find((g) => g.id === draft.groupId);
  const shown = current && !allowed.includes(current) ? [...allowed, current] : allowed;
  const none = allowed.length === 0;
  return { groups: shown, emptyLabel: none ? "先给项目选分类" : "未选（归到「其他工作」）", disabled: none };
}

/** A new project clears a category it does not carry, and picks its only category when none is chosen. */
export function changeProject(draft: Draft, projectId: string | null, projects: readonly Project[]): Draft {
  const next = { ...draft, projectId };
  const project = projectOf(projects, projectId);
  if (!project) return next;
  if (draft.groupId !== null && !project.groupIds.includes(draft.groupId)) next.groupId = null;
  if (next.groupId === null && project.groupIds.length === 1) next.groupId = project.groupIds[0];
  return next;
}

export const digitsOnly = (text: string): string => text.replace(/\D+/g, "");

/** Blank gives no estimate; otherwise whole minutes, at least 1. */
export function parseEstimate(text: string): number | null {
  const digits = digitsOnly(text);
  if (!digits) return null;
  return Math.max(1, Math.round(Number(digits)));
}

export const canSave = (draft: Pick<Draft, "title" | "repeat">): boolean => draft.title.trim() !== "" && repeatComplete(draft.repeat);

type SaveOps = Pick<StoreOps, "addTask" | "updateTask" | "setStatus" | "addSeries" | "updateSeries" | "repeatTask">;

/**
 * Saves the draft: `addTask` for a new task (`addSeries` when it repeats), else `updateTask` and,
 * when the status changed, `setStatus`; a plain task given a repeat becomes the first of a series
 * (`repeatTask`); a series, or an occurrence saved for the whole series, changes the series
 * (`updateSeries`). Returns false and saves nothing when the title is blank or the repeat lacks a day.
 */
export function saveDraft(ops: SaveOps, draft: Draft, original: Task | null, series: Task | null = null, today = dateKey(Date.now())): boolean {
  const title = draft.title.trim();
  if (!canSave(draft)) return false;
  const fields = {
    title,
    projectId: draft.projectId,
    groupId: draft.groupId,
    priority: draft.priority,
    planDate: draft.planDate,
    estimateMin: parseEstimate(draft.estimate),
    note: draft.note,
    subtasks: draft.subtasks,
    due: dueOfDraft(draft.dueDate, draft.dueTime, draft.planDate),
  };
  if (original?.repeat) {
    const start = draft.planDate || original.repeat.start;
    ops.updateSeries(original.id, { ...fields, repeat: draft.repeat ? ruleOf(draft.repeat, start) : original.repeat });
    return true;
  }
  if (!original) {
    if (draft.repeat) ops.addSeries(fields, ruleOf(draft.repeat, draft.planDate || today));
    else ops.addTask({ ...fields, status: draft.status });
    return true;
  }
  // A date chosen by hand plans the task anew: the days it was postponed to are gone.
  const redated = draft.planDate !== currentPlanDay(original);
  ops.updateTask(original.id, redated ? { ...fields, postponedTo: [] } : { ...fields, planDate: original.planDate });
  if (draft.status !== original.status) ops.setStatus(original.id, draft.status);
  if (series?.repeat && draft.scope === "series") {
    const { planDate: _day, ...shared } = fields;
    ops.updateSeries(series.id, { ...shared, repeat: draft.repeat ? ruleOf(draft.repeat, series.repeat.start) : series.repeat });
  } else if (!series && draft.repeat) {
    ops.repeatTask(original.id, ruleOf(draft.repeat, ""));
  }
  return true;
}

/** Ctrl+Enter or ⌘+Enter saves. */
export const isSaveKey = (e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">): boolean => e.key === "Enter" && (e.ctrlKey || e.metaKey);
