/**
 * Folds the records of a pull into a deep copy of the document and counts what changed. The
 * caller replaces the document with the copy only when the count is above 0.
 */

import type { AppState } from "../state/document";
import type { RecordType } from "../state/operations";
import { fromCloud, type CloudRecord } from "./mapping";

/** The pull result's keys and the record type each holds. */
export const PULL_KEYS: Readonly<Record<string, RecordType>> = {
  groups: "group",
  projects: "project",
  tasks: "task",
  logs: "log",
  notes: "note",
  stickies: "sticky",
  sessions: "session",
  weeks: "week",
};

/** The collections a pulled deletion removes from; deletions of other types are ignored. */
const DELETABLE = { task: "tasks", sticky: "stickies", note: "notes", project: "projects", group: "groups" } as const;

type Listed = { id: string };

function replaceOrAdd<T extends Listed>(list: T[], record: T, where: "end" | "front"): void {
  const at = list.findIndex((x) => x.id === record.id);
  if (at >= 0) list[at] = record;
  else if (where === "end") list.push(record);
  else list.unshift(record);
}

/** Merges one record into `doc` (changed in place); true when it counts. */
function mergeRecord(doc: AppState, type: RecordType, cloud: CloudRecord): boolean {
  switch (type) {
    case "task": {
      const task = fromCloud("task", cloud);
      const at = doc.tasks.findIndex((t) => t.id === task.id);
      if (at < 0) {
        doc.tasks.push(task);
        return true;
      }
      if ((doc.tasks[at].updatedAt ?? 0) < task.updatedAt) {
        doc.tasks[at] = task;
        return true;
      }
      return false;
    }
    case "project":
      replaceOrAdd(doc.projects, fromCloud("project", cloud), "end");
      return true;
    case "group":
      replaceOrAdd(doc.groups, fromCloud("group", cloud), "end");
      return true;
    case "log": {
      const day = fromCloud("log", cloud);
      if (!day.date) return false;
      doc.logs[day.date] = day;
      return true;
    }
    case "note":
      replaceOrAdd(doc.notes, fromCloud("note", cloud), "front");
      return true;
    case "sticky":
      replaceOrAdd(doc.stickies, fromCloud("sticky", cloud), "front");
      return true;
    case "session": {
      const session = fromCloud("session", cloud);
      if (doc.sessions.some((s) => s.id === session.id)) return false;
      doc.sessions.push(session);
      return true;
    }
    case "week": {
      const week = fromCloud("week", cloud);
      if (!week.key || doc.weeklyLogs[week.key] === week.content) return false;
      doc.weeklyLogs[week.key] = week.content;
      return true;
    }
  }
}

function removeRecord(doc: AppState, type: RecordType, id: string): boolean {
  if (!(type in DELETABLE)) return false;
  const key = DELETABLE[type as keyof typeof DELETABLE];
  const list = doc[key] as Listed[];
  const kept = list.filter((x) => x.id !== id);
  if (kept.length === list.length) return false;
  (doc as unknown as Record<string, Listed[]>)[key] = kept;
  return true;
}

export function mergePull(state: AppState, pulled: unknown): { state: AppState; count: number } {
  const doc = structuredClone(state);
  let count = 0;
  if (!pulled || typeof pulled !== "object") return { state: doc, count };
  for (const [key, records] of Object.entries(pulled as Record<string, unknown>)) {
    const type = Object.hasOwn(PULL_KEYS, key) ? PULL_KEYS[key] : undefined;
    if (!type || !Array.isArray(records)) continue;
    for (const record of records) {
      if (!record || typeof record !== "object") continue;
      const cloud = record as CloudRecord;
      const id = cloud.id === undefined || cloud.id === null ? "" : String(cloud.id);
      if (!id) continue;
      const changed = cloud.deleted === true ? removeRecord(doc, type, id) : mergeRecord(doc, type, cloud);
      if (changed) count += 1;
    }
  }
  return { state: doc, count };
}
