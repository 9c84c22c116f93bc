/**
 * Folds the records of a pull into the document by the rule in docs/sync.md: per record, the
 * later version wins, by the edit times on the service's clock that the sync book keeps. A
 * pulled record that is the version last seen is passed over at once; one that is older than
 * the version held here leaves it in place and puts it (back) into the outbox. Only records
 * that changed are counted. The document is copied only where it changes.
 */

import type { AppState, DayLog } from "../state/document";
import type { RecordType } from "../state/operations";
import { markKey, markOf, shardOf, syncOf, withShards, type RecordMark, type SyncBook } from "../state/syncBook";
import { fromCloud, numberOf, toCloud, type CloudRecord } from "./mapping";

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

/** The types whose pulled deletions remove a local record; deletions of the others are ignored. */
const DELETABLE: ReadonlySet<RecordType> = new Set(["task", "sticky", "note", "project", "group"]);

export interface MergeResult {
  /** The merged document; the same object when nothing at all changed. */
  state: AppState;
  /** Records added, replaced with a different content, or removed. */
  count: number;
  /** Records held here that are later than the service's copy and wait to be sent again. */
  requeued: number;
}

// --- versions and the rule ---------------------------------------------------------------------

/** A version of one record: its edit time on the service's clock, and what it holds. */
export interface Version {
  edited: number;
  gone: boolean;
  /** The record's content as one canonical text; asked for only when the times are equal. */
  text: () => string;
}

/** A JSON text with the keys of every object sorted, so equal contents give equal texts. */
export function canonicalText(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonicalText).join(",")}]`;
  if (value && typeof value === "object") {
    const r = value as Record<string, unknown>;
    const keys = Object.keys(r).filter((k) => r[k] !== undefined).sort();
    return `{${keys.map((k) => `${JSON.stringify(k)}:${canonicalText(r[k])}`).join(",")}}`;
  }
  return JSON.stringify(value ?? null);
}

/**
 * Above 0 when `a` wins over `b`, below when `b` does, 0 for the same version. The later edit
 * wins; at equal times a record that is kept wins over a deletion, and between two contents
 * the greater canonical text, so every computer picks the same one.
 */
export function compareVersions(a: Version, b: Version): number {
  if (a.edited !== b.edited) return a.edited - b.edited;
  if (a.gone !== b.gone) return a.gone ? -1 : 1;
  if (a.gone) return 0;
  const [x, y] = [a.text(), b.text()];
  return x === y ? 0 : x > y ? 1 : -1;
}

/** The cloud form of a local record, which is what two computers can compare. */
export const contentOf = (type: RecordType, record: unknown): CloudRecord => toCloud(type, record);

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (Array.isArray(a)) return Array.isArray(b) && a.length === b.length && a.every((x, i) => sameValue(x, b[i]));
  if (a && b && typeof a === "object" && typeof b === "object" && !Array.isArray(b)) {
    const ra = a as Record<string, unknown>;
    const rb = b as Record<string, unknown>;
    const ka = Object.keys(ra).filter((k) => ra[k] !== undefined);
    const kb = Object.keys(rb).filter((k) => rb[k] !== undefined);
    return ka.length === kb.length && ka.every((k) => sameValue(ra[k], rb[k]));
  }
  return false;
}

/** Whether two local records of a type hold the same content as the service sees it. */
export const sameContent = (type: RecordType, a: unknown, b: unknown): boolean => sameValue(contentOf(type, a), contentOf(type, b));

// --- the document, copied where it changes -------------------------------------------------------

type Listed = { id: string };

/** A list of records copied on its first change; new records at its end or its front. */
class ListDraft<T extends Listed> {
  private index: Map<string, number> | null = null;
  private copy: T[] | null = null;
  private removed: Set<string> | null = null;
  private added = new Map<string, T>();

  constructor(
    private readonly base: T[],
    private readonly where: "front" | "end",
  ) {}

  private at(id: string): number | undefined {
    if (!this.index) {
      this.index = new Map();
      for (let i = 0; i < this.base.length; i++) this.index.set(this.base[i].id, i);
    }
    return this.index.get(id);
  }

  get(id: string): T | undefined {
    const added = this.added.get(id);
    if (added) return added;
    if (this.removed?.has(id)) return undefined;
    const i = this.at(id);
    return i === undefined ? undefined : (this.copy ?? this.base)[i];
  }

  put(record: T): void {
    const i = this.at(record.id);
    if (i === undefined) {
      this.added.set(record.id, record);
      return;
    }
    this.removed?.delete(record.id);
    this.copy ??= this.base.slice();
    this.copy[i] = record;
  }

  remove(id: string): void {
    if (this.added.delete(id)) return;
    if (this.at(id) === undefined) return;
    (this.removed ??= new Set()).add(id);
  }

  get changed(): boolean {
    return this.copy !== null || this.added.size > 0 || (this.removed?.size ?? 0) > 0;
  }

  result(): T[] {
    if (!this.changed) return this.base;
    let list = this.copy ?? this.base;
    if (this.removed?.size) list = list.filter((x) => !this.removed!.has(x.id));
    else if (list === this.base) list = list.slice();
    const added = [...this.added.values()];
    return this.where === "end" ? list.concat(added) : added.reverse().concat(list);
  }
}

/** A map of the document copied on its first change. */
class MapDraft<V> {
  private copy: Record<string, V> | null = null;
  constructor(private readonly base: Record<string, V>) {}
  get(key: string): V | undefined {
    const from = this.copy ?? this.base;
    return Object.hasOwn(from, key) ? from[key] : undefined;
  }
  put(key: string, value: V): void {
    (this.copy ??= { ...this.base })[key] = value;
  }
  result(): Record<string, V> {
    return this.copy ?? this.base;
  }
}

/** The local side of one record type: find, store and remove by the record's cloud id. */
interface Side {
  get(id: string): unknown;
  put(record: unknown): void;
  remove(id: string): void;
}

class DocumentDraft {
  readonly lists;
  readonly logs: MapDraft<DayLog>;
  readonly weeks: MapDraft<string>;
  /** Changed marks by shard, then key. */
  private readonly marks = new Map<string, Map<string, RecordMark>>();
  seq: number;

  constructor(
    readonly base: AppState,
    readonly book: SyncBook,
  ) {
    this.lists = {
      group: new ListDraft(base.groups, "end"),
      project: new ListDraft(base.projects, "end"),
      task: new ListDraft(base.tasks, "end"),
      note: new ListDraft(base.notes, "front"),
      sticky: new ListDraft(base.stickies, "front"),
      session: new ListDraft(base.sessions, "end"),
    };
    this.logs = new MapDraft(base.logs);
    this.weeks = new MapDraft(base.weeklyLogs);
    this.seq = book.seq;
  }

  side(type: RecordType): Side {
    if (type === "log") {
      return {
        get: (id) => this.logs.get(id.slice("log_".length)),
        put: (r) => this.logs.put((r as DayLog).date, r as DayLog),
        remove: () => {},
      };
    }
    if (type === "week") {
      return {
        get: (id) => {
          const key = id.slice("week_".length);
          const content = this.weeks.get(key);
          return content === undefined ? undefined : { key, content };
        },
        put: (r) => this.weeks.put((r as { key: string }).key, (r as { content: string }).content),
        remove: () => {},
      };
    }
    const list = this.lists[type] as ListDraft<Listed>;
    return { get: (id) => list.get(id), put: (r) => list.put(r as Listed), remove: (id) => list.remove(id) };
  }

  mark(key: string, shard: string): RecordMark | undefined {
    return this.marks.get(shard)?.get(key) ?? markOf(this.book, key, shard);
  }

  setMark(key: string, shard: string, mark: RecordMark): void {
    let marks = this.marks.get(shard);
    if (!marks) this.marks.set(shard, (marks = new Map()));
    marks.set(key, mark);
  }

  result(): AppState {
    const l = this.lists;
    const changedLists = Object.values(l).some((x) => x.changed);
    const logs = this.logs.result();
    const weeklyLogs = this.weeks.result();
    if (!changedLists && this.marks.size === 0 && logs === this.base.logs && weeklyLogs === this.base.weeklyLogs) return this.base;
    return {
      ...this.base,
      groups: l.group.result(),
      projects: l.project.result(),
      tasks: l.task.result(),
      notes: l.note.result(),
      stickies: l.sticky.result(),
      sessions: l.session.result(),
      logs,
      weeklyLogs,
      sync: { ...withShards(this.book, this.marks), seq: this.seq },
    };
  }
}

// --- one pulled record ---------------------------------------------------------------------------

/** The pulled record's edit time: the one its sender gave, else the service's own time. */
function remoteEdited(c: CloudRecord, updateTime: number): number {
  const given = numberOf(c.edit_time);
  return given ?? updateTime;
}

const textOf = (v: unknown): string => (v === undefined || v === null ? "" : String(v));

/**
 * The pulled record's cloud id, or "" for one to pass over. Day records and weekly reports are
 * filed under their date: one without it has no place here.
 */
function pulledId(type: RecordType, c: CloudRecord): string {
  const id = textOf(c.id);
  if (!id || c.deleted === true) return id;
  if (type === "log") return textOf(c.log_date) && `log_${textOf(c.log_date)}`;
  if (type === "week") return textOf(c.week_key) && `week_${textOf(c.week_key)}`;
  return id;
}

function foldRecord(draft: DocumentDraft, type: RecordType, c: CloudRecord, result: { count: number; requeued: number }): void {
  const remoteGone = c.deleted === true;
  if (remoteGone && !DELETABLE.has(type)) return;
  const id = pulledId(type, c);
  if (!id) return;
  const key = markKey(type, id);
  const shard = shardOf(key);
  const mark = draft.mark(key, shard);
  const side = draft.side(type);
  const local = side.get(id);
  const updateTime = numberOf(c.update_time) ?? 0;
  // The version last seen, and the record here as that mark says: nothing new.
  if (mark?.seen !== undefined && updateTime !== 0 && mark.seen === updateTime && (local === undefined) === !!mark.gone) return;

  const pulled = remoteGone ? null : fromCloud(type, c);
  const edited = remoteEdited(c, updateTime);
  // Whether the record here holds what the service holds (asked once, when needed).
  let same: boolean | undefined;
  const sameHere = (): boolean =>
    (same ??= remoteGone ? local === undefined : local !== undefined && sameContent(type, local, pulled));
  const taken = (): void => {
    if (remoteGone) {
      if (local !== undefined) {
        side.remove(id);
        result.count += 1;
      }
      draft.setMark(key, shard, { seen: updateTime, edited, gone: true });
      return;
    }
    if (!sameHere()) {
      side.put(pulled);
      result.count += 1;
    }
    draft.setMark(key, shard, { seen: updateTime, edited });
  };

  // Nothing here and no tombstone: the service's version is all there is.
  if (local === undefined && !mark?.gone) return taken();
  // The same content on both sides (both deleted, or equal records) is one version: nothing waits
  // any more, and it keeps the service's time. Only when the service keeps edit times and ours is
  // the later one does it go again, so the service holds the later time too; a service that
  // keeps none would otherwise be sent the same record until its clock passed ours.
  const keepsTimes = numberOf(c.edit_time) !== null;
  if (sameHere() && (!keepsTimes || edited >= (mark?.edited ?? 0))) {
    draft.setMark(key, shard, remoteGone ? { seen: updateTime, edited, gone: true } : { seen: updateTime, edited });
    return;
  }

  const order = compareVersions(
    { edited, gone: remoteGone, text: () => canonicalText(contentOf(type, pulled)) },
    { edited: mark?.edited ?? 0, gone: local === undefined, text: () => canonicalText(contentOf(type, local)) },
  );
  if (order > 0) return taken();

  // Ours is the later version: the service lost it to an older one, so it goes again.
  const kept: RecordMark = { ...mark, seen: updateTime, edited: mark?.edited ?? 0 };
  if (kept.queued === undefined) {
    kept.queued = ++draft.seq;
    result.requeued += 1;
  }
  draft.setMark(key, shard, kept);
}

/** Merges a pull result into the document; `state` itself is never changed. */
export function mergePull(state: AppState, pulled: unknown): MergeResult {
  const result = { count: 0, requeued: 0 };
  if (!pulled || typeof pulled !== "object") return { state, ...result };
  const draft = new DocumentDraft(state, syncOf(state));
  for (const [key, records] of Object.entries(pulled as Record<string, unknown>)) {
    const type = Object.hasOwn(PULL_KEYS, key) ? PULL_KEYS[key] : undefined;
    if (!type || !Array.isArray(records)) continue;
    for (const record of records) {
      if (record && typeof record === "object" && !Array.isArray(record)) foldRecord(draft, type, record as CloudRecord, result);
    }
  }
  return { state: draft.result(), ...result };
}
