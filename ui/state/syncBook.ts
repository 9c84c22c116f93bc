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
  /** Marks by `markKey`. */
  marks: Record<string, RecordMark>;
}

export const EMPTY_BOOK: Readonly<SyncBook> = Object.freeze({ account: null, offset: 0, seq: 0, marks: Object.freeze({}) });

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
  const raw = value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  const marks: Record<string, RecordMark> = {};
  const stored = raw.marks && typeof raw.marks === "object" && !Array.isArray(raw.marks) ? (raw.marks as Record<string, unknown>) : {};
  for (const key in stored) {
    const m = stored[key];
    if (!m || typeof m !== "object" || Array.isArray(m)) continue;
    const r = m as Record<string, unknown>;
    const mark: RecordMark = {};
    if (finite(r.seen)) mark.seen = r.seen;
    if (finite(r.edited)) mark.edited = r.edited;
    if (finite(r.queued)) mark.queued = r.queued;
    if (r.gone === true) mark.gone = true;
    marks[key] = mark;
  }
  return {
    account: typeof raw.account === "string" && raw.account !== "" ? raw.account : null,
    offset: finite(raw.offset) ? raw.offset : 0,
    seq: finite(raw.seq) ? raw.seq : 0,
    marks,
  };
}

/**
 * Marks the records of an operation's cloud effects as changed at `now` (this computer's
 * clock): each gets an edit time on the service's clock, later than the version it replaces,
 * and a place at the end of the outbox. A deletion leaves a tombstone.
 */
export function markChanges<S extends { sync?: SyncBook }>(state: S, effects: readonly CloudEffect[], now: number): S {
  if (effects.length === 0) return state;
  const book = syncOf(state);
  const marks = { ...book.marks };
  let seq = book.seq;
  const serviceNow = Math.round(now + book.offset);
  for (const effect of effects) {
    const id = effect.kind === "delete" ? effect.id : cloudIdOf(effect.type, effect.record);
    const key = markKey(effect.type, id);
    const old = marks[key];
    const edited = Math.max(serviceNow, (old?.edited ?? 0) + 1);
    const mark: RecordMark = { edited, queued: ++seq };
    if (old?.seen !== undefined) mark.seen = old.seen;
    if (effect.kind === "delete") mark.gone = true;
    marks[key] = mark;
  }
  return { ...state, sync: { ...book, seq, marks } };
}

/** How many changes wait to be sent. */
export function waitingCount(book: SyncBook): number {
  let n = 0;
  for (const key in book.marks) if (book.marks[key].queued !== undefined) n += 1;
  return n;
}

/** How many records the service holds as far as this computer knows: seen there and not deleted. */
export function cloudRecordCount(book: SyncBook): number {
  let n = 0;
  for (const key in book.marks) {
    const m = book.marks[key];
    if (m.seen !== undefined && !m.gone) n += 1;
  }
  return n;
}
