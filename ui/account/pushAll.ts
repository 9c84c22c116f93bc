/** Push all: every local record sent one after another, with progress after every fifth. */

import type { AppState } from "../state/document";
import type { RecordType } from "../state/operations";
import { toCloud, type CloudRecord } from "./mapping";

export interface PushProgress {
  done: number;
  total: number;
  failed: number;
}

export interface LocalItem {
  type: RecordType;
  record: unknown;
}

/** Groups, projects, tasks, logs, notes, stickies, sessions, then weekly reports, in document order. */
export function listRecords(state: AppState): LocalItem[] {
  const of = (type: RecordType, records: unknown[]) => records.map((record) => ({ type, record }));
  return [
    ...of("group", state.groups),
    ...of("project", state.projects),
    ...of("task", state.tasks),
    ...of("log", Object.values(state.logs)),
    ...of("note", state.notes),
    ...of("sticky", state.stickies),
    ...of("session", state.sessions),
    ...of("week", Object.entries(state.weeklyLogs).map(([key, content]) => ({ key, content }))),
  ];
}

/** Sends each record with `save` (awaited before the next) and answers the counts. */
export async function pushAll(
  state: AppState,
  save: (type: RecordType, record: CloudRecord) => Promise<boolean>,
  onProgress?: (progress: PushProgress) => void,
): Promise<PushProgress> {
  const items = listRecords(state);
  const progress: PushProgress = { done: 0, total: items.length, failed: 0 };
  for (const item of items) {
    let ok = false;
    try {
      ok = await save(item.type, toCloud(item.type, item.record));
    } catch {
      ok = false;
    }
    if (ok) progress.done += 1;
    else progress.failed += 1;
    if ((progress.done + progress.failed) % 5 === 0) onProgress?.({ ...progress });
  }
  onProgress?.({ ...progress });
  return progress;
}
