/**
 * Reminders at a task's due time. The record "hma.due.v1" in local storage, shared by the pet
 * and the main window, says up to when the due times were looked at and which rang: a check
 * rings every due time after the last look up to now that has not rung, so a time that passed
 * while the computer slept rings once on waking, and never again. Like the water reminder, the
 * check that finds it first voices it (the desktop pet while it is on duty, else a banner).
 */

import type { Task } from "../state/document";
import { dueInstant } from "../state/due";

export const DUE_KEY = "hma.due.v1";
/** A look that rang nothing is written down at most this often. */
export const DUE_WRITE_EVERY_MS = 60_000;
/** Rung times are remembered this long (against a clock set back), then forgotten. */
const KEEP_RUNG_MS = 7 * 86_400_000;

export interface DueRecord {
  /** Up to when the due times were looked at. */
  checkedAt: number;
  /** The due times that rang, by `ringKey`, with their instants. */
  rung: Record<string, number>;
}

export interface DueRing {
  taskId: string;
  title: string;
  at: number;
  time: string;
}

type DueStorage = Pick<Storage, "getItem" | "setItem"> | null;

/** A due time rings once per task and instant: moved to another time, it rings again. */
export const ringKey = (taskId: string, at: number): string => `${taskId}@${at}`;

function parse(text: string | null): DueRecord | null {
  if (text === null) return null;
  try {
    const v: unknown = JSON.parse(text);
    if (!v || typeof v !== "object" || Array.isArray(v)) return null;
    const r = v as Record<string, unknown>;
    if (typeof r.checkedAt !== "number" || !Number.isFinite(r.checkedAt)) return null;
    const rung: Record<string, number> = {};
    if (r.rung && typeof r.rung === "object") {
      for (const [k, at] of Object.entries(r.rung as Record<string, unknown>)) if (typeof at === "number") rung[k] = at;
    }
    return { checkedAt: r.checkedAt, rung };
  } catch {
    return null;
  }
}

function write(storage: DueStorage, record: DueRecord): void {
  try {
    storage?.setItem(DUE_KEY, JSON.stringify(record));
  } catch {
    /* the reminder still shows; a refused write may let it ring once more */
  }
}

/** The stored record; without a readable one, a fresh one that starts looking now (nothing older rings). */
export function readDueRecord(storage: DueStorage, now: number): DueRecord {
  let text: string | null = null;
  try {
    text = storage?.getItem(DUE_KEY) ?? null;
  } catch {
    text = null;
  }
  const stored = parse(text);
  if (stored) return stored;
  const fresh = { checkedAt: now, rung: {} };
  write(storage, fresh);
  return fresh;
}

const rings = (t: Task): boolean => t.status !== "done" && !t.repeat;

/** The due times that ring at `now`: after the last look, not after now, not rung; soonest first. */
export function ringing(tasks: readonly Task[], record: DueRecord, now: number): DueRing[] {
  const out: DueRing[] = [];
  for (const t of tasks) {
    if (!rings(t)) continue;
    const at = dueInstant(t.due);
    if (at === null || at > now || at <= record.checkedAt || Object.hasOwn(record.rung, ringKey(t.id, at))) continue;
    out.push({ taskId: t.id, title: t.title, at, time: t.due!.time });
  }
  return out.sort((a, b) => a.at - b.at);
}

/** The next instant after `now` at which a due time of an open task rings; null when none is ahead. */
export function nextRing(tasks: readonly Task[], now: number): number | null {
  let next: number | null = null;
  for (const t of tasks) {
    if (!rings(t)) continue;
    const at = dueInstant(t.due);
    if (at !== null && at > now && (next === null || at < next)) next = at;
  }
  return next;
}

/**
 * One look: the due times that ring now, written down as rung together with the look, so the
 * next look (in this window or another) finds them done. A look that rang nothing is written
 * once a minute; a clock set back starts the looks again from now (what rang stays rung).
 */
export function checkDue(storage: DueStorage, tasks: readonly Task[], now: number): DueRing[] {
  const record = readDueRecord(storage, now);
  const rung = ringing(tasks, record, now);
  const setBack = now < record.checkedAt;
  if (rung.length === 0 && !setBack && now - record.checkedAt < DUE_WRITE_EVERY_MS) return rung;
  const kept: Record<string, number> = {};
  for (const [k, at] of Object.entries(record.rung)) if (at > now - KEEP_RUNG_MS) kept[k] = at;
  for (const r of rung) kept[ringKey(r.taskId, r.at)] = r.at;
  write(storage, { checkedAt: now, rung: kept });
  return rung;
}

const quoted = (rings: readonly DueRing[]): string => {
  const shown = rings.slice(0, 3).map((r) => `「${r.title}」`).join("");
  return rings.length > 3 ? `${shown}等` : shown;
};

/** What a banner and a desktop notification say. */
export function dueNotice(rings: readonly DueRing[]): { title: string; text: string } {
  if (rings.length === 1) return { title: "任务到点了", text: `「${rings[0].title}」${rings[0].time} 截止` };
  return { title: `${rings.length} 件任务到点了`, text: quoted(rings) };
}

/** What the pet says. */
export function duePetLine(rings: readonly DueRing[]): string {
  if (rings.length === 1) return `「${rings[0].title}」到点啦（${rings[0].time} 截止），别忘了～`;
  return `有 ${rings.length} 件事到点了：${quoted(rings)}`;
}
