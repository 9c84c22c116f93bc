/**
 * The merge of a pull of 10,000 records, in four cases: nothing new since the last pull (every
 * record the version last seen), everything changed on the service, a first pull into an empty
 * document, and a first pull whose records all equal the local ones but have no marks yet (the
 * first pull after an upgrade). Beside them, what a deep copy of the document alone costs, which
 * every pull paid before.
 */

import { mergePull } from "../../ui/account/merge";
import { toCloud } from "../../ui/account/mapping";
import { createDefaultState, type AppState, type Note, type Sticky, type Task } from "../../ui/state/document";
import type { RecordType } from "../../ui/state/operations";
import { bookWith, markKey, type RecordMark } from "../../ui/state/syncBook";

const T0 = new Date(2026, 2, 5, 9).getTime();

function localDocument(records: number): AppState {
  const s = createDefaultState(T0);
  const tasks: Task[] = Array.from({ length: Math.round(records * 0.7) }, (_, i) => ({
    id: `t_${i}`, projectId: null, groupId: null, title: `核对第${i}号事项的材料并整理归档`, note: i % 4 ? "" : "跟进一下",
    status: "todo", priority: 2, isTop3: false, planDate: "2026-03-05", estimateMin: 30, spentMin: i % 90, postponeCount: 0,
    createdAt: T0, updatedAt: T0, doneAt: null, subtasks: i % 10 ? [] : [{ id: `sub_${i}`, title: "第一步", done: false }],
  }));
  const stickies: Sticky[] = Array.from({ length: Math.round(records * 0.2) }, (_, i) => ({
    id: `st_${i}`, content: `便利签 ${i}`, color: "green", pinned: i % 3 === 0, createdAt: T0, updatedAt: T0,
  }));
  const notes: Note[] = Array.from({ length: records - tasks.length - stickies.length }, (_, i) => ({ id: `n_${i}`, content: `记 ${i}`, taskId: null, createdAt: T0 }));
  return { ...s, tasks, stickies, notes };
}

type Pulled = Record<string, Record<string, unknown>[]>;

/** The pull of every record of `doc`, stored at `updateTime`; `change` alters each one's content. */
function pullOf(doc: AppState, updateTime: number, change?: (type: RecordType, cloud: Record<string, unknown>) => void): Pulled {
  const of = (type: RecordType, records: unknown[]) =>
    records.map((r) => {
      const cloud: Record<string, unknown> = { ...toCloud(type, r), create_time: T0, update_time: updateTime, edit_time: updateTime, deleted: false };
      change?.(type, cloud);
      return cloud;
    });
  return { tasks: of("task", doc.tasks), stickies: of("sticky", doc.stickies), notes: of("note", doc.notes) };
}

function marked(doc: AppState, mark: RecordMark): AppState {
  const marks: Record<string, RecordMark> = {};
  for (const t of doc.tasks) marks[markKey("task", t.id)] = mark;
  for (const s of doc.stickies) marks[markKey("sticky", s.id)] = mark;
  for (const n of doc.notes) marks[markKey("note", n.id)] = mark;
  return { ...doc, sync: bookWith(marks, { account: "1" }) };
}

export interface MergeFigure {
  name: string;
  median: number;
  count: number;
}

function measure(name: string, runs: number, body: () => number): MergeFigure {
  let count = 0;
  for (let i = 0; i < 3; i++) count = body();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    count = body();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return { name, median: times[Math.floor(runs / 2)], count };
}

export function mergeFigures(records = 10_000, runs = 15): MergeFigure[] {
  const doc = localDocument(records);
  const seen = marked(doc, { seen: T0 + 1000, edited: T0 + 900 });
  const unchanged = pullOf(doc, T0 + 1000);
  const changed = pullOf(doc, T0 + 5000, (type, c) => {
    if (type === "task") c.title = `${String(c.title)}（改）`;
    else c.content = `${String(c.content)}（改）`;
  });
  const empty = createDefaultState(T0);
  return [
    measure("nothing new: every record the version last seen", runs, () => mergePull(seen, unchanged).count),
    measure("every record changed on the service", runs, () => mergePull(seen, changed).count),
    measure("first pull into an empty document", runs, () => mergePull(empty, unchanged).count),
    measure("first pull, every record equal, no marks yet", runs, () => mergePull(doc, unchanged).count),
    measure("for comparison: a deep copy of the document", runs, () => (structuredClone(seen), 0)),
  ];
}
