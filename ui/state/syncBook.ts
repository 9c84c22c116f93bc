/**
 * The document's sync book: for every record that was changed here or seen on the cloud
 * service, when its version was made (on the service's clock), the service's time of the
 * version last seen there, and whether a change still waits to be sent (the outbox). It lives
 * in the document (the optional key `sync`), so a change and its outbox mark are always
 * written together and survive every restart.
 */

import type { CloudEffect, RecordType } from "./operations";

export interface RecordMark {
  /** The service's `update_time` of the version last seen there; absent: never seen. */
  seen?: number;
  /** When the version held here was made, on the service's clock; absent: before marks were kept (0). */
  edited?: number;
  /** The change's place in the outbox (a rising number); absent when nothing waits. */
  queued?: number;
  /** The record is deleted here: the mark is its tombstone. */
  gone?: boolean;
}

export interface SyncBook {
  /** The account the marks' `seen` and `queued` belong to; null before the first sign-in. */
  account: string | null;
  /** The service's clock minus this computer's, in ms, as last measured. */
  offset: number;
  /** The last outbox number given. */
  seq: number;
  /**
   * Marks by `markKey`, in shards by a hash of the key (shardOf), so that a change copies one
   * small shard and not the marks of every record.
   */
  marks: Record<string, Record<string, RecordMark>>;
}

export const EMPTY_BOOK: Readonly<SyncBook> = Object.freeze({ account: null, offset: 0, seq: 0, marks: Object.freeze({}) });

const SHARDS = 256;

/** The shard of a mark key: two hex digits of its FNV-1a hash. */
export function shardOf(key: string): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < key.length; i++) h = Math.imul(h ^ key.charCodeAt(i), 0x01000193);
  return ((h >>> 0) % SHARDS).toString(16).padStart(2, "0");
}

export function markOf(book: SyncBook, key: string, shard: string = shardOf(key)): RecordMark | undefined {
  const marks = book.marks[shard];
  return marks && Object.hasOwn(marks, key) ? marks[key] : undefined;
}

/** The book with these marks put in (undefined removes one); only the shards they fall in are copied. */
export function withMarks(book: SyncBook, changes: Iterable<readonly [string, RecordMark | undefined]>): SyncBook {
  const byShard = new Map<string, Map<string, RecordMark | undefined>>();
  for (const [key, mark] of changes) {
    const s = shardOf(key);
    let shard = byShard.get(s);
    if (!shard) byShard.set(s, (shard = new Map()));
    shard.set(key, mark);
  }
  return withShards(book, byShard);
}

/** `withMarks` for changes already filed by shard. */
export function withShards(book: SyncBook, changes: ReadonlyMap<string, ReadonlyMap<string, RecordMark | undefined>>): SyncBook {
  if (changes.size === 0) return book;
  const marks = { ...book.marks };
  for (const [s, shard] of changes) {
    const copy = { ...marks[s] };
    for (const [key, mark] of shard) {
      if (mark) copy[key] = mark;
      else delete copy[key];
    }
    marks[s] = copy;
  }
  return { ...book, marks };
}

export function eachMark(book: SyncBook, visit: (key: string, mark: RecordMark) => void): void {
  for (const s in book.marks) {
    const shard = book.marks[s];
    for (const key in shard) visit(key, shard[key]);
  }
}

/** Every mark by its key, in one object (for tests and whole-book changes). */
export function marksOf(book: SyncBook): Record<string, RecordMark> {
  const all: Record<string, RecordMark> = {};
  eachMark(book, (key, mark) => (all[key] = mark));
  return all;
}

/** A book with these marks, in their shards. */
export function bookWith(marks: Record<string, RecordMark>, rest: Partial<Omit<SyncBook, "marks">> = {}): SyncBook {
  return withMarks({ ...EMPTY_BOOK, ...rest }, Object.entries(marks));
}

/** The id a record has on the service: day records and weekly reports are named by their date. */
export function cloudIdOf(type: RecordType, record: unknown): string {
  const r = (record ?? {}) as Record<string, unknown>;
  if (type === "log") return `log_${String(r.date ?? "")}`;
  if (type === "week") return `week_${String(r.key ?? "")}`;
  return r.id === undefined || r.id === null ? "" : String(r.id);
}

export const markKey = (type: RecordType, cloudId: string): string => `${type}:${cloudId}`;

export function syncOf(state: { sync?: SyncBook }): SyncBook {
  return state.sync ?? EMPTY_BOOK;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** A stored book made whole: wrong kinds read as the defaults, marks that are not objects are dropped. */
export function normalizeBook(value: unknown): SyncBook {
  const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);
  const raw = isObject(value) ? value : {};
  const marks: [string, RecordMark][] = [];
  const shards = isObject(raw.marks) ? raw.marks : {};
  for (const s in shards) {
    const shard = shards[s];
    if (!isObject(shard)) continue;
    for (const key in shard) {
      const r = shard[key];
      if (!isObject(r)) continue;
      const mark: RecordMark = {};
      if (finite(r.seen)) mark.seen = r.seen;
      if (finite(r.edited)) mark.edited = r.edited;
      if (finite(r.queued)) mark.queued = r.queued;
      if (r.gone === true) mark.gone = true;
      marks.push([key, mark]);
    }
  }
  return withMarks(
    {
      account: typeof raw.account === "string" && raw.account !== "" ? raw.account : null,
      offset: finite(raw.offset) ? raw.offset : 0,
      seq: finite(raw.seq) ? raw.seq : 0,
      marks: {},
    },
    marks,
  );
}

/**
 * The edit time of a record a rule made (a derived effect): older than any edit, so that the
 * same record made on two computers is one version and any real change of it wins.
 */
export const DERIVED_EDIT = 1;

/**
 * Marks the records of an operation's cloud effects as changed at `now` (this computer's
 * clock): each gets an edit time on the service's clock, later than the version it replaces,
 * and a place at the end of the outbox. A deletion leaves a tombstone.
 */
export function markChanges<S extends { sync?: SyncBook }>(state: S, effects: readonly CloudEffect[], now: number): S {
  if (effects.length === 0) return state;
  const book = syncOf(state);
  const changes = new Map<string, RecordMark>();
  let seq = book.seq;
  const serviceNow = Math.round(now + book.offset);
  for (const effect of effects) {
    const id = effect.kind === "delete" ? effect.id : cloudIdOf(effect.type, effect.record);
    const key = markKey(effect.type, id);
    const old = changes.get(key) ?? markOf(book, key);
    const derived = effect.kind === "push" && effect.derived === true;
    const edited = derived ? Math.max(DERIVED_EDIT, (old?.edited ?? 0) + 1) : Math.max(serviceNow, (old?.edited ?? 0) + 1);
    const mark: RecordMark = { edited, queued: ++seq };
    if (old?.seen !== undefined) mark.seen = old.seen;
    if (effect.kind === "delete") mark.gone = true;
    changes.set(key, mark);
  }
  return { ...state, sync: { ...withMarks(book, changes), seq } };
}

/**
 * The book of a whole new document (an import, a reset, a replaced document): it keeps this
 * computer's account, clock offset and outbox numbering, so changes made next still go to the
 * signed-in account; its marks are the new document's own (none when it brings none).
 */
export function carryBook<S extends { sync?: SyncBook }>(next: S, previous: { sync?: SyncBook }): S {
  const prev = previous.sync;
  if (!prev) return next;
  const own = next.sync ?? { ...EMPTY_BOOK, marks: {} };
  return { ...next, sync: { ...own, account: prev.account, offset: prev.offset, seq: Math.max(prev.seq, own.seq) } };
}

/** How many changes wait to be sent. */
export function waitingCount(book: SyncBook): number {
  let n = 0;
  eachMark(book, (_key, m) => void (m.queued !== undefined && n++));
  return n;
}

/** How many records the service holds as far as this computer knows: seen there and not deleted. */
export function cloudRecordCount(book: SyncBook): number {
  let n = 0;
  eachMark(book, (_key, m) => void (m.seen !== undefined && !m.gone && n++));
  return n;
}
