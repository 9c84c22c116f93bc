/**
 * The two record mappings: a local record of the state document into the cloud record that
 * `save` sends, and a pulled cloud record back into a local record.
 */

import type { DayLog, FocusSession, Group, Note, Project, SliceEdit, Sticky, Task, TimeEntry } from "../state/document";
import { DEFAULT_GROUP_COLOR, dateKeys, sliceEdits, timeEntries } from "../state/document";
import { asDue } from "../state/due";
import { asRepeatRule, asSeriesLink } from "../state/repeat";
import type { RecordType } from "../state/operations";

/** A weekly report as the store hands it on: its week key and text. */
export interface WeekRecord {
  key: string;
  content: string;
}

export type CloudRecord = Record<string, unknown>;

export interface LocalRecords {
  group: Group;
  project: Project;
  task: Task;
  log: DayLog;
  note: Note;
  sticky: Sticky;
  session: FocusSession;
  week: WeekRecord;
}

type Loose<T> = { [K in keyof T]?: T[K] | null };

const entriesToCloud = (entries: TimeEntry[]) => entries.map((e) => ({ id: e.id, start: e.start, end: e.end, source: e.source }));

/** Slice corrections as the service keeps them: the pieces' task and project in its own names. */
function sliceEditsToCloud(edits: Record<string, SliceEdit>): CloudRecord {
  const out: CloudRecord = {};
  for (const [id, e] of Object.entries(edits)) {
    out[id] = {
      start: e.start, end: e.end, app: e.app, title: e.title, category: e.category, cuts: e.cuts,
      pieces: e.pieces.map((p) => ({
        ...(p.category !== undefined ? { category: p.category } : {}),
        ...(p.taskId !== undefined ? { task_id: p.taskId ?? "" } : {}),
        ...(p.projectId !== undefined ? { project_id: p.projectId ?? "" } : {}),
        ...(p.deleted ? { deleted: true } : {}),
      })),
    };
  }
  return out;
}

/** The corrections of a pulled log, back in the document's names and checked as a stored document's are. */
function sliceEditsFromCloud(v: unknown): Record<string, SliceEdit> {
  if (!v || typeof v !== "object" || Array.isArray(v)) return {};
  const local: Record<string, unknown> = {};
  for (const [id, e] of Object.entries(v as Record<string, unknown>)) {
    const r = (e ?? {}) as Record<string, unknown>;
    local[id] = {
      ...r,
      pieces: Array.isArray(r.pieces)
        ? r.pieces.map((p) => {
            const x = (p ?? {}) as Record<string, unknown>;
            return {
              ...(x.category !== undefined ? { category: x.category } : {}),
              ...("task_id" in x ? { taskId: x.task_id } : {}),
              ...("project_id" in x ? { projectId: x.project_id } : {}),
              ...(x.deleted === true ? { deleted: true } : {}),
            };
          })
        : r.pieces,
    };
  }
  return sliceEdits(local);
}

/** The cloud record of a local record; a local null counts as missing for the defaults. */
export function toCloud(type: RecordType, record: unknown): CloudRecord {
  const r = (record ?? {}) as Record<string, unknown>;
  switch (type) {
    case "group": {
      const g = r as Loose<Group>;
      return { id: g.id, name: g.name, color: g.color, sort: g.order };
    }
    case "project": {
      const p = r as Loose<Project>;
      return { id: p.id, name: p.name, color: p.color, archived: p.archived, group_ids: p.groupIds };
    }
    case "task": {
      const t = r as Loose<Task>;
      return {
        id: t.id,
        project_id: t.projectId ?? "",
        group_id: t.groupId ?? "",
        title: t.title,
        note: t.note ?? "",
        status: t.status,
        priority: t.priority,
        is_top3: t.isTop3,
        plan_date: t.planDate ?? "",
        estimate_min: t.estimateMin ?? -1,
        spent_min: t.spentMin ?? 0,
        postpone_count: t.postponeCount ?? 0,
        done_at: t.doneAt ?? null,
        subtasks: t.subtasks ?? [],
        // Sent only for a postponed task, so the records of every other task stay as they were.
        ...(t.postponedTo?.length ? { postponed_to: t.postponedTo } : {}),
        // Likewise only where set: a due, a series' rule, an occurrence's series and day.
        ...(t.due ? { due: t.due } : {}),
        ...(t.repeat ? { repeat: t.repeat } : {}),
        ...(t.series ? { series: t.series } : {}),
        // Likewise only for a task with timed sessions.
        ...(t.entries?.length ? { time_entries: entriesToCloud(t.entries) } : {}),
      };
    }
    case "log": {
      const d = r as Loose<DayLog>;
      return {
        id: `log_${d.date}`,
        log_date: d.date,
        auto_summary: d.autoSummary ?? "",
        final_summary: d.finalSummary ?? "",
        clock_in: d.clockIn ?? null,
        clock_out: d.clockOut ?? null,
        overtime_min: d.overtimeMin ?? 0,
        energy: d.energy ?? -1,
        mood_note: d.moodNote ?? "",
        // Only for a day whose sampled slices were corrected.
        ...(d.sliceEdits && Object.keys(d.sliceEdits).length ? { slice_edits: sliceEditsToCloud(d.sliceEdits) } : {}),
      };
    }
    case "note": {
      const n = r as Loose<Note>;
      return { id: n.id, content: n.content, task_id: n.taskId ?? "" };
    }
    case "sticky": {
      const s = r as Loose<Sticky>;
      return { id: s.id, content: s.content, color: s.color, pinned: s.pinned };
    }
    case "session": {
      const s = r as Loose<FocusSession>;
      return {
        id: s.id,
        task_id: s.taskId ?? "",
        started_at: s.startedAt,
        ended_at: s.endedAt,
        duration_min: s.durationMin,
        interruptions: s.interruptions,
      };
    }
    case "week": {
      const w = r as Loose<WeekRecord>;
      return { id: `week_${w.key}`, week_key: w.key, content: w.content };
    }
  }
}

// --- reading pulled values ------------------------------------------------------------------

/** A finite number, or a text that reads as one; null otherwise. */
export function numberOf(v: unknown): number | null {
  if (typeof v === "number") return Number.isFinite(v) ? v : null;
  if (typeof v === "string" && v.trim() !== "") {
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}
/** "number, else 0": 0 also when the number is 0. */
const numberOr0 = (v: unknown): number => numberOf(v) || 0;
/** "number when it is 0 or more, else null". */
const nonNegativeOrNull = (v: unknown): number | null => {
  const n = numberOf(v);
  return n !== null && n >= 0 ? n : null;
};
/** "number when it is set, else null". */
const numberOrNull = (v: unknown): number | null => numberOf(v);
const text = (v: unknown, fallback = ""): string => (v === undefined || v === null || v === "" ? fallback : String(v));
const idOrNull = (v: unknown): string | null => (v === undefined || v === null || v === "" ? null : String(v));

// Values the views draw from fixed tables: one they do not know (another client's, a damaged
// record) reads as the default, so a pulled record cannot break a view.
const STATUSES: readonly string[] = ["todo", "doing", "done", "postponed"];
const STICKY_COLORS: readonly string[] = ["green", "lemon", "pink", "sky", "cream"];
const oneOf = <T extends string>(v: unknown, known: readonly string[], fallback: T): T =>
  typeof v === "string" && known.includes(v) ? (v as T) : fallback;
const ids = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string" && x !== "") : []);
/** Steps that are records with an id; their title and mark read as text and a flag. */
const subtasksOf = (v: unknown): Task["subtasks"] =>
  (Array.isArray(v) ? v : [])
    .filter((x): x is Record<string, unknown> => !!x && typeof x === "object" && !Array.isArray(x) && text(x.id) !== "")
    .map((x) => ({ ...x, id: text(x.id), title: text(x.title), done: !!x.done }));

/** A pulled task's due, series rule and series link, each only where the record carries one. */
function optionalTaskFields(c: CloudRecord): Pick<Task, "due" | "repeat" | "series"> {
  const due = asDue(c.due);
  const repeat = asRepeatRule(c.repeat);
  const series = asSeriesLink(c.series);
  return { ...(due ? { due } : {}), ...(repeat ? { repeat } : {}), ...(series ? { series } : {}) };
}

/** The local record of a pulled cloud record. */
export function fromCloud<T extends RecordType>(type: T, cloud: CloudRecord): LocalRecords[T];
export function fromCloud(type: RecordType, c: CloudRecord): LocalRecords[RecordType] {
  const id = text(c.id);
  switch (type) {
    case "group":
      return { id, name: text(c.name), color: text(c.color, DEFAULT_GROUP_COLOR), order: numberOr0(c.sort) };
    case "project":
      return {
        id,
        name: text(c.name),
        color: text(c.color, DEFAULT_GROUP_COLOR),
        archived: !!c.archived,
        groupIds: ids(c.group_ids),
      };
    case "task": {
      const priority = numberOf(c.priority);
      const knownPriority = priority === 1 || priority === 2 || priority === 3;
      return {
        id,
        projectId: idOrNull(c.project_id),
        groupId: idOrNull(c.group_id),
        title: text(c.title),
        note: text(c.note),
        status: oneOf<Task["status"]>(c.status, STATUSES, "todo"),
        priority: (knownPriority ? priority : 2) as Task["priority"],
        isTop3: !!c.is_top3,
        planDate: text(c.plan_date),
        estimateMin: nonNegativeOrNull(c.estimate_min),
        spentMin: numberOr0(c.spent_min),
        postponeCount: numberOr0(c.postpone_count),
        postponedTo: dateKeys(c.postponed_to),
        ...(c.time_entries !== undefined ? { entries: timeEntries(c.time_entries) } : {}),
        createdAt: numberOr0(c.create_time),
        updatedAt: numberOr0(c.update_time),
        doneAt: numberOrNull(c.done_at),
        subtasks: subtasksOf(c.subtasks),
        ...optionalTaskFields(c),
      };
    }
    case "log":
      return {
        date: text(c.log_date),
        autoSummary: text(c.auto_summary),
        finalSummary: text(c.final_summary),
        clockIn: numberOrNull(c.clock_in),
        clockOut: numberOrNull(c.clock_out),
        overtimeMin: numberOr0(c.overtime_min),
        energy: nonNegativeOrNull(c.energy),
        moodNote: text(c.mood_note),
        ...(c.slice_edits !== undefined ? { sliceEdits: sliceEditsFromCloud(c.slice_edits) } : {}),
      };
    case "note":
      return { id, content: text(c.content), taskId: idOrNull(c.task_id), createdAt: numberOr0(c.create_time) };
    case "sticky":
      return {
        id,
        content: text(c.content),
        color: oneOf<Sticky["color"]>(c.color, STICKY_COLORS, "green"),
        pinned: !!c.pinned,
        createdAt: numberOr0(c.create_time),
        updatedAt: numberOr0(c.update_time),
      };
    case "session":
      return {
        id,
        taskId: idOrNull(c.task_id),
        startedAt: numberOr0(c.started_at),
        endedAt: numberOr0(c.ended_at),
        durationMin: numberOr0(c.duration_min),
        interruptions: numberOr0(c.interruptions),
      };
    case "week":
      return { key: text(c.week_key), content: text(c.content) };
  }
}
