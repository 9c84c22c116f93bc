/**
 * Undo and redo as a change of the current document. A step of the history holds the document
 * before and after it; going back (or forth) sets every part the step changed to its other
 * version, record by record, where the part still stands as the step left it. A part changed
 * since by something the history does not hold (a pulled record) keeps that newer change.
 *
 * The parts: each record of the record lists and of `logs` and `weeklyLogs` by its id or key,
 * each setting, and every other key of the document as a whole. The sync book and the revision
 * are not parts: they describe the document and go on as they are.
 *
 * A day record or a weekly report is never taken away: other computers do not take the
 * deletion of one, so an undo that would remove it leaves it empty instead (an empty day, an
 * empty report), which every computer then holds alike.
 */

import { createDayLog, type AppState, type DayLog } from "./document";
import type { CloudEffect, RecordType } from "./operations";

type Rec = { id?: unknown };

const LISTS: readonly (readonly [keyof AppState, RecordType])[] = [
  ["tasks", "task"], ["projects", "project"], ["groups", "group"], ["notes", "note"], ["stickies", "sticky"], ["sessions", "session"],
];
const NOT_PARTS = new Set<string>(["sync", "revision", "settings", "logs", "weeklyLogs", ...LISTS.map(([key]) => key)]);

/** One version of a part, the same as another: the same object, or the same content. */
function same(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * The version each part of `from` → `to` takes in `current`: undefined removes it. Parts that
 * the step did not change, that changed since, or that already hold `to` are left out.
 */
function changedParts<T>(
  current: ReadonlyMap<string, T>,
  from: ReadonlyMap<string, T>,
  to: ReadonlyMap<string, T>,
  equal: (a: T | undefined, b: T | undefined) => boolean = same,
): Map<string, T | undefined> {
  const out = new Map<string, T | undefined>();
  const consider = (key: string) => {
    const was = from.get(key);
    const becomes = to.get(key);
    if (was === becomes || equal(was, becomes)) return;
    const now = current.get(key);
    if (!equal(now, was) || equal(now, becomes)) return;
    out.set(key, becomes);
  };
  for (const key of from.keys()) consider(key);
  for (const key of to.keys()) if (!from.has(key)) consider(key);
  return out;
}

const idOf = (r: Rec): string => String(r?.id ?? "");

function byId<T extends Rec>(list: readonly T[]): Map<string, T> {
  return new Map(list.map((r) => [idOf(r), r]));
}

/** Up to this many records, a list is searched record by record instead of indexed whole. */
const FEW = 16;

/**
 * The records where `from` and `to` differ: the two lists without their common beginning and
 * end, and of an equal middle only the places that differ. An operation changes a few records
 * of a long list, so this is all that is looked at then.
 */
function differing<T>(from: readonly T[], to: readonly T[]): [T[], T[]] {
  const n = Math.min(from.length, to.length);
  let head = 0;
  while (head < n && from[head] === to[head]) head++;
  let tail = 0;
  while (tail < n - head && from[from.length - 1 - tail] === to[to.length - 1 - tail]) tail++;
  const a = from.slice(head, from.length - tail);
  const b = to.slice(head, to.length - tail);
  if (a.length !== b.length) return [a, b];
  const keep = a.map((x, i) => x !== b[i]);
  return [a.filter((_, i) => keep[i]), b.filter((_, i) => keep[i])];
}

/** Where each of `ids` stands in `list` (absent: not there); `hint` is the version likely there. */
function locate<T extends Rec>(list: readonly T[], ids: ReadonlyMap<string, T | undefined>): Map<string, number> {
  const at = new Map<string, number>();
  if (ids.size > FEW) {
    list.forEach((r, i) => {
      const id = idOf(r);
      if (ids.has(id)) at.set(id, i);
    });
    return at;
  }
  for (const [id, hint] of ids) {
    let i = hint === undefined ? -1 : list.indexOf(hint);
    if (i < 0) i = list.findIndex((r) => idOf(r) === id);
    if (i >= 0) at.set(id, i);
  }
  return at;
}

/**
 * The list with the changed records replaced in place, the removed ones left out and the ones
 * coming back put after the record that stands before them in `to` (first when none does).
 */
function patchList<T extends Rec>(current: T[], from: T[], to: T[], type: RecordType, cloud: CloudEffect[]): T[] {
  if (from === to) return current;
  const [fromPart, toPart] = differing(from, to);
  const was = byId(fromPart);
  const becomes = byId(toPart);
  const touched = new Map<string, T | undefined>();
  for (const [id, r] of was) if (!same(r, becomes.get(id))) touched.set(id, r);
  for (const id of becomes.keys()) if (!was.has(id)) touched.set(id, undefined);
  if (touched.size === 0) return current;

  const at = locate(current, touched);
  const parts = new Map<string, T | undefined>();
  for (const [id, old] of touched) {
    const now = at.has(id) ? current[at.get(id)!] : undefined;
    if (same(now, old) && !same(now, becomes.get(id))) parts.set(id, becomes.get(id));
  }
  if (parts.size === 0) return current;

  const out = current.slice();
  const gone = new Set<number>();
  const back: T[] = [];
  for (const [id, next] of parts) {
    const i = at.get(id);
    if (next === undefined) {
      if (i !== undefined) gone.add(i);
      cloud.push({ kind: "delete", type, id });
    } else {
      if (i !== undefined) out[i] = next;
      else back.push(next);
      cloud.push({ kind: "push", type, record: next });
    }
  }
  const kept = gone.size ? out.filter((_, i) => !gone.has(i)) : out;
  return back.length ? withReturned(kept, to, back) : kept;
}

/** How far back in `to` a few returning records look for the record they follow. */
const LOOK_BACK = 8;

/** `list` with the records of `back` put after the record that stands before each in `to`. */
function withReturned<T extends Rec>(list: T[], to: readonly T[], back: T[]): T[] {
  // What comes back, grouped by the index in `list` of the record it follows (-1: the front).
  const after = new Map<number, T[]>();
  const put = (i: number, r: T) => {
    const group = after.get(i);
    if (group) group.push(r);
    else after.set(i, [r]);
  };
  if (back.length <= FEW) {
    const inTo = back.map((r) => ({ r, j: to.indexOf(r) })).sort((a, b) => a.j - b.j);
    for (const { r, j } of inTo) {
      let i = -1;
      for (let k = j - 1; k >= 0 && k >= j - LOOK_BACK && i < 0; k--) {
        i = list.indexOf(to[k]);
        if (i < 0) i = list.findIndex((x) => idOf(x) === idOf(to[k]));
      }
      put(i, r);
    }
  } else {
    const returning = new Set(back);
    const where = new Map(list.map((r, i) => [idOf(r), i]));
    let anchor = -1;
    for (const r of to) {
      if (returning.has(r)) put(anchor, r);
      else anchor = where.get(idOf(r)) ?? anchor;
    }
  }
  const out: T[] = [...(after.get(-1) ?? [])];
  list.forEach((r, i) => {
    out.push(r);
    const group = after.get(i);
    if (group) out.push(...group);
  });
  return out;
}

const entries = <T>(o: Record<string, T> | undefined | null): Map<string, T> => new Map(Object.entries(o ?? {}));

interface Entries<T> {
  /** What stands for an entry taken away (an empty day record); without it the entry goes. */
  empty?: (key: string) => T;
  /** Whether the entry holds nothing, so that it counts as the same as none. */
  isEmpty?: (value: T) => boolean;
  /** The cloud's word of the entry's new version; null for none. */
  effect: (key: string, value: T) => CloudEffect | null;
}

/** A keyed object (`logs`, `weeklyLogs`, `settings`) with its changed entries set or removed. */
function patchEntries<T>(current: Record<string, T>, from: Record<string, T>, to: Record<string, T>, how: Entries<T>, cloud: CloudEffect[]): Record<string, T> {
  if (from === to) return current;
  const blank = (v: T | undefined) => v === undefined || (how.isEmpty?.(v) ?? false);
  const equal = how.isEmpty ? (a: T | undefined, b: T | undefined) => (blank(a) && blank(b)) || same(a, b) : same;
  const parts = changedParts(entries(current), entries(from), entries(to), equal);
  if (parts.size === 0) return current;
  const out = { ...current };
  for (const [key, value] of parts) {
    const next = value === undefined ? how.empty?.(key) : value;
    if (next === undefined) delete out[key];
    else {
      out[key] = next;
      const e = how.effect(key, next);
      if (e) cloud.push(e);
    }
  }
  return out;
}

/** A day without anything the user made: no text, no clock-in or -out, no mood. */
const emptyDay = (d: DayLog): boolean =>
  !d.autoSummary && !d.finalSummary && !d.moodNote && !d.clockIn && !d.clockOut && !d.overtimeMin && (d.energy === null || d.energy === undefined);

/**
 * `current` with the change `from` → `to` carried over part by part, and the cloud effects of
 * the records it changed (each a new change of that record). The same document when nothing changes.
 */
export function patchDocument(current: AppState, from: AppState, to: AppState): { state: AppState; cloud: CloudEffect[] } {
  const cloud: CloudEffect[] = [];
  const next: Record<string, unknown> = { ...current };
  let changed = false;
  const put = (key: string, value: unknown) => {
    if (value === next[key]) return;
    next[key] = value;
    changed = true;
  };

  for (const [key, type] of LISTS) {
    put(key, patchList((current[key] ?? []) as Rec[], (from[key] ?? []) as Rec[], (to[key] ?? []) as Rec[], type, cloud));
  }
  put("logs", patchEntries(current.logs, from.logs, to.logs, {
    empty: createDayLog,
    isEmpty: emptyDay,
    effect: (_key, day) => ({ kind: "push", type: "log", record: day }),
  }, cloud));
  put("weeklyLogs", patchEntries(current.weeklyLogs, from.weeklyLogs, to.weeklyLogs, {
    empty: () => "",
    isEmpty: (text) => text === "",
    effect: (key, content) => ({ kind: "push", type: "week", record: { key, content } }),
  }, cloud));
  put("settings", patchEntries(
    current.settings as unknown as Record<string, unknown>, from.settings as unknown as Record<string, unknown>,
    to.settings as unknown as Record<string, unknown>, { effect: () => null }, cloud,
  ));

  // Every other key (`running`, `slices`, keys of later versions) as a whole.
  const others = new Set([...Object.keys(from), ...Object.keys(to)].filter((k) => !NOT_PARTS.has(k)));
  const c = current as unknown as Record<string, unknown>;
  const f = from as unknown as Record<string, unknown>;
  const t = to as unknown as Record<string, unknown>;
  for (const key of others) {
    if (same(f[key], t[key]) || !same(c[key], f[key])) continue;
    if (t[key] === undefined) {
      if (key in next) {
        delete next[key];
        changed = true;
      }
    } else put(key, t[key]);
  }
  return { state: changed ? (next as unknown as AppState) : current, cloud };
}
