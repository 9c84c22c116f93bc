/**
 * The logs view's time records of one day (时间记录): the timer's sessions and the ones added by
 * hand, the stretch the timer is running now, and the sampled slices, corrected, in runs of one
 * program, each with what it was spent on and its category. Also the day's totals and the
 * choices the editors offer.
 */

import { formatClock, formatDuration } from "../../state/dates";
import type { ActivityCategory, AppState, Project, Task } from "../../state/document";
import { isOnDay } from "../../state/planDays";
import type { CountedSlice } from "../../state/sliceEdits";
import { dayEntries, tasksById, type DayEntry } from "../../state/timeEntries";
import { ACTIVITY, activityOf } from "../activity";

/** Sampled pieces this close together (the sampler looks every 10 s) run on as one row. */
export const RUN_GAP_MS = 60_000;

export const NEUTRAL_COLOR = "#a9b79c";

export const RECORD_TEXTS = {
  timer: "计时",
  manual: "补记",
  running: "计时中",
  sampled: "采集",
  deletedTask: "（已删除的任务）",
  noProject: "未归类",
} as const;

interface RowBase {
  key: string;
  start: number;
  end: number;
  /** "09:00–10:30" */
  span: string;
  duration: string;
  /** The task's title, or the program's name. */
  what: string;
  /** The task's project, or the slices' category (and what they were given to). */
  detail: string;
  color: string;
  /** 计时, 补记, 计时中 or 采集. */
  source: string;
}

export interface SessionRow extends RowBase {
  kind: "session";
  entry: DayEntry;
}

export interface RunningRow extends RowBase {
  kind: "running";
}

export interface SampledRow extends RowBase {
  kind: "sampled";
  category: ActivityCategory;
  taskId: string | null;
  projectId: string | null;
  deleted: boolean;
  /** One of its pieces carries a correction (or a cut): it can be taken back. */
  edited: boolean;
  pieces: CountedSlice[];
  /** The window titles of the run, for the hover text. */
  titles: string;
}

export type RecordRow = SessionRow | RunningRow | SampledRow;

const spanOf = (start: number, end: number) => `${formatClock(start)}–${formatClock(end)}`;
const minutes = (start: number, end: number) => (end - start) / 60000;

function projectOf(state: Pick<AppState, "projects">, id: string | null | undefined): Project | undefined {
  return id ? state.projects.find((p) => p.id === id) : undefined;
}

/** "项目 · 分类"-like words for a task's time: its project's name, or 未归类. */
function taskDetail(state: Pick<AppState, "projects">, task: Task | undefined): { detail: string; color: string } {
  const project = projectOf(state, task?.projectId);
  return project ? { detail: project.name, color: project.color } : { detail: RECORD_TEXTS.noProject, color: NEUTRAL_COLOR };
}

/** Runs of sampled pieces: one program, one category, given to the same, not cut apart, close together. */
export function sampledRuns(pieces: readonly CountedSlice[]): CountedSlice[][] {
  const runs: CountedSlice[][] = [];
  for (const p of pieces) {
    const run = runs.at(-1);
    const last = run?.at(-1);
    const same = last && !p.cutBefore && p.start - last.end <= RUN_GAP_MS && p.app === last.app && p.category === last.category
      && p.taskId === last.taskId && p.projectId === last.projectId && p.deleted === last.deleted;
    if (run && same) run.push(p);
    else runs.push([p]);
  }
  return runs;
}

/** What a sampled run was given to: "→ 任务" or "→ 项目", else nothing. */
function assignedTo(state: Pick<AppState, "tasks" | "projects">, taskId: string | null, projectId: string | null): string {
  if (taskId) return ` → ${tasksById(state.tasks).get(taskId)?.title ?? RECORD_TEXTS.deletedTask}`;
  const project = projectOf(state, projectId);
  return project ? ` → ${project.name}` : "";
}

/**
 * The day's records, by start: its sessions, the running stretch (while `now` is on it) and the
 * runs of its sampled pieces (`counted`, with the deleted ones, so they can be taken back).
 */
export function recordRows(state: Pick<AppState, "tasks" | "projects" | "running">, key: string, counted: readonly CountedSlice[], now: number): RecordRow[] {
  const tasks = tasksById(state.tasks);
  const rows: RecordRow[] = dayEntries(state.tasks, key).map((entry) => {
    const task = tasks.get(entry.taskId);
    return {
      kind: "session",
      key: entry.id,
      start: entry.start,
      end: entry.end,
      span: spanOf(entry.start, entry.end),
      duration: formatDuration(minutes(entry.start, entry.end)),
      what: task?.title ?? RECORD_TEXTS.deletedTask,
      ...taskDetail(state, task),
      source: entry.source === "timer" ? RECORD_TEXTS.timer : RECORD_TEXTS.manual,
      entry,
    };
  });
  const running = state.running;
  const runningTask = running && tasks.get(running.taskId);
  if (running && runningTask && running.startedAt <= now) {
    const { detail, color } = taskDetail(state, runningTask);
    rows.push({
      kind: "running", key: "running", start: running.startedAt, end: now, span: `${formatClock(running.startedAt)}–`,
      duration: formatDuration(minutes(running.startedAt, now)), what: runningTask.title, detail, color, source: RECORD_TEXTS.running,
    });
  }
  for (const run of sampledRuns(counted)) {
    const first = run[0];
    const last = run[run.length - 1];
    const category = activityOf(first.category);
    const titles = [...new Set(run.map((p) => p.title).filter((t) => t !== ""))];
    const away = first.app === "" && category === "idle";
    rows.push({
      kind: "sampled",
      key: first.id,
      start: first.start,
      end: last.end,
      span: spanOf(first.start, last.end),
      duration: formatDuration(run.reduce((n, p) => n + minutes(p.start, p.end), 0)),
      what: away ? ACTIVITY.idle.label : first.app,
      detail: `${ACTIVITY[category].label}${assignedTo(state, first.taskId, first.projectId)}`,
      color: ACTIVITY[category].color,
      source: RECORD_TEXTS.sampled,
      category,
      taskId: first.taskId,
      projectId: first.projectId,
      deleted: first.deleted,
      edited: run.some((p) => p.edited || p.cutBefore),
      pieces: run,
      titles: titles.slice(0, 3).join(" · ") + (titles.length > 3 ? ` 等 ${titles.length} 个窗口` : ""),
    });
  }
  return rows.sort((a, b) => a.start - b.start || (a.kind === "sampled" ? 1 : 0) - (b.kind === "sampled" ? 1 : 0));
}

export interface RecordTotals {
  /** "计时 {duration}": the sessions and the running stretch. */
  timed: string;
  /** "采集 {duration}": the sampled pieces that are not deleted, as the time axis counts them. */
  sampled: string;
}

export function recordTotals(rows: readonly RecordRow[]): RecordTotals {
  let timed = 0;
  let sampled = 0;
  for (const r of rows) {
    const m = r.kind === "sampled" ? r.pieces.reduce((n, p) => n + minutes(p.start, p.end), 0) : minutes(r.start, r.end);
    if (r.kind !== "sampled") timed += m;
    else if (!r.deleted) sampled += m;
  }
  return { timed: `计时 ${formatDuration(timed)}`, sampled: `采集 ${formatDuration(sampled)}` };
}

export interface Choice {
  value: string;
  label: string;
}

/**
 * The tasks a session or a sampled run of day `key` can be given to: the day's planned tasks,
 * those with sessions that day and the running one, in list order; `keep` is listed too.
 */
export function taskChoices(state: Pick<AppState, "tasks" | "running">, key: string, keep: string | null = null): Choice[] {
  const timed = new Set(dayEntries(state.tasks, key).map((e) => e.taskId));
  return state.tasks
    .filter((t) => t.id === keep || timed.has(t.id) || t.id === state.running?.taskId || isOnDay(t, key))
    .map((t) => ({ value: t.id, label: t.title }));
}

/** The projects a sampled run can be given to: those not archived, and `keep`. */
export function projectChoices(state: Pick<AppState, "projects">, keep: string | null = null): Choice[] {
  return state.projects.filter((p) => !p.archived || p.id === keep).map((p) => ({ value: p.id, label: p.name }));
}

/** The categories a sampled run can be filed under, in the legend's order with 其他 and 空闲 last. */
export const CATEGORY_CHOICES: readonly Choice[] = (["coding", "design", "doc", "chat", "meeting", "browse", "other", "idle"] as const)
  .map((c) => ({ value: c, label: ACTIVITY[c].label }));
