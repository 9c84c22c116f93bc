/**
 * The reminder record "hma.pet.v1": today's water and stand-up counters, when each reminder
 * was last voiced and when the user last said they drank or stood up, the mute, and where the
 * in-window pet stands. It lives in local storage,
 * shared by every window, and never in the state document.
 */

import { dateKey } from "../state/dates";

export const REMINDER_KEY = "hma.pet.v1";
export const SNOOZE_MS = 10 * 60_000;
export const MUTE_MS = 60 * 60_000;
export const DAILY_GOAL = 8;

export interface ReminderRecord {
  day: string;
  lastWaterAt: number;
  waterCount: number;
  lastStandAt: number;
  standCount: number;
  /** When a cup was last acknowledged today; null before the first (an ignored reminder is no cup). */
  lastDrankAt: number | null;
  /** The same for standing up. */
  lastStoodAt: number | null;
  mutedUntil: number;
  x: number | null;
  y: number | null;
  /** The main window's inner size when the pet was put at `x`, `y`; absent in older records. */
  inWidth?: number | null;
  inHeight?: number | null;
}

type PetSpot = Pick<ReminderRecord, "x" | "y" | "inWidth" | "inHeight">;

export type ReminderKind = "water" | "stand";
export type RecordStorage = Pick<Storage, "getItem" | "setItem"> | null;

export function freshRecord(now: number, keep: PetSpot = { x: null, y: null }): ReminderRecord {
  const fresh: ReminderRecord = {
    day: dateKey(now),
    lastWaterAt: now,
    waterCount: 0,
    lastStandAt: now,
    standCount: 0,
    lastDrankAt: null,
    lastStoodAt: null,
    mutedUntil: 0,
    x: keep.x,
    y: keep.y,
  };
  if (keep.inWidth != null && keep.inHeight != null) Object.assign(fresh, { inWidth: keep.inWidth, inHeight: keep.inHeight });
  return fresh;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const orNull = (v: unknown): number | null => (finite(v) ? v : null);

/** The stored fields over a fresh record; a field of the wrong kind takes the fresh value. */
function overFresh(raw: Record<string, unknown>, now: number): ReminderRecord {
  const fresh = freshRecord(now);
  const num = (key: keyof ReminderRecord) => (finite(raw[key]) ? (raw[key] as number) : (fresh[key] as number));
  const record: ReminderRecord = {
    day: typeof raw.day === "string" ? raw.day : fresh.day,
    lastWaterAt: num("lastWaterAt"),
    waterCount: num("waterCount"),
    lastStandAt: num("lastStandAt"),
    standCount: num("standCount"),
    lastDrankAt: orNull(raw.lastDrankAt),
    lastStoodAt: orNull(raw.lastStoodAt),
    mutedUntil: num("mutedUntil"),
    x: orNull(raw.x),
    y: orNull(raw.y),
  };
  if (finite(raw.inWidth) && finite(raw.inHeight)) Object.assign(record, { inWidth: raw.inWidth, inHeight: raw.inHeight });
  return record;
}

function parse(text: string | null): Record<string, unknown> | null {
  if (text === null) return null;
  try {
    const v: unknown = JSON.parse(text);
    return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/**
 * Today's record. Without a readable record, or on a new day, a fresh one (keeping only the
 * pet's position) is stored at once, so every later read that day sees the same fresh times.
 */
export function readRecord(storage: RecordStorage, now: number): ReminderRecord {
  let text: string | null = null;
  try {
    text = storage?.getItem(REMINDER_KEY) ?? null;
  } catch {
    text = null;
  }
  const raw = parse(text);
  const stored = raw ? overFresh(raw, now) : null;
  if (stored && stored.day === dateKey(now)) return stored;
  const fresh = freshRecord(now, stored ?? undefined);
  writeRecord(storage, fresh);
  return fresh;
}

/** Stores the whole record; a refused write is ignored. */
export function writeRecord(storage: RecordStorage, record: ReminderRecord): void {
  try {
    storage?.setItem(REMINDER_KEY, JSON.stringify(record));
  } catch {
    /* the reminder still shows; only its bookkeeping is lost */
  }
}

export function isMuted(record: ReminderRecord, now: number): boolean {
  return now < record.mutedUntil;
}

/** "喝啦" / "起来了": one more cup or stand-up, and the interval starts again now. */
export function acknowledge(record: ReminderRecord, kind: ReminderKind, now: number): ReminderRecord {
  return kind === "water"
    ? { ...record, waterCount: record.waterCount + 1, lastWaterAt: now, lastDrankAt: now }
    : { ...record, standCount: record.standCount + 1, lastStandAt: now, lastStoodAt: now };
}

/** "10 分钟后": due again exactly ten minutes from now, whatever the interval. */
export function snooze(record: ReminderRecord, kind: ReminderKind, everyMin: number, now: number): ReminderRecord {
  const last = now - everyMin * 60_000 + SNOOZE_MS;
  return kind === "water" ? { ...record, lastWaterAt: last } : { ...record, lastStandAt: last };
}

/** "静音一小时": water and stand-up reminders stay silent for an hour. */
export function mute(record: ReminderRecord, now: number): ReminderRecord {
  return { ...record, mutedUntil: now + MUTE_MS };
}

/** Reads the record, changes it and writes it back in one step; returns the written record. */
export function updateRecord(storage: RecordStorage, now: number, change: (r: ReminderRecord) => ReminderRecord): ReminderRecord {
  const next = change(readRecord(storage, now));
  writeRecord(storage, next);
  return next;
}
