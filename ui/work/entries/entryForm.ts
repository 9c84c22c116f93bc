/**
 * The editors of the time records: time fields on the day shown, what saving a session or a
 * cut asks of the store, and why it cannot be done.
 */

import { formatClock, parseDateKey } from "../../state/dates";
import type { Running } from "../../state/document";
import type { SliceTarget } from "../../state/operations";
import type { CountedSlice, SampledSlice } from "../../state/sliceEdits";
import { entryProblem, type DayEntry, type EntryDraft } from "../../state/timeEntries";

export const FORM_TEXTS = {
  badTime: "时间要写成 时:分，比如 09:30",
  cutOutside: "拆开的时间要在这一段中间",
} as const;

/** What a time field shows for an instant. */
export const timeText = (instant: number): string => formatClock(instant);

/** The instant of "H:MM" or "HH:MM" on day `key`; null for anything else. */
export function timeOnDay(key: string, text: string): number | null {
  const m = /^\s*(\d{1,2}):(\d{2})\s*$/.exec(text);
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  if (h > 23 || min > 59) return null;
  const day = parseDateKey(key);
  return new Date(day.getFullYear(), day.getMonth(), day.getDate(), h, min).getTime();
}

/**
 * The instant a time field stands for: `original` while the field still shows it (so its
 * seconds are kept), else the typed time on the day.
 */
export function fieldInstant(key: string, text: string, original?: number): number | null {
  if (original !== undefined && text === timeText(original)) return original;
  return timeOnDay(key, text);
}

export interface SessionDraft {
  taskId: string;
  start: string;
  end: string;
}

/**
 * The fields of a session's editor: the entry's own, or for a new one the hour up to now (up to
 * where the running timer started, when it runs), or 9 to 10 o'clock of an earlier day.
 */
export function sessionDraft(key: string, now: number, entry?: DayEntry, running: Running | null = null): SessionDraft {
  if (entry) return { taskId: entry.taskId, start: timeText(entry.start), end: timeText(entry.end) };
  const midnight = parseDateKey(key).getTime();
  const until = Math.min(now, running?.startedAt ?? now);
  const onDay = until >= midnight && until - midnight < 86_400_000;
  const end = onDay ? Math.max(midnight + 60_000, until - (until % 60_000)) : midnight + 10 * 3_600_000;
  return { taskId: "", start: timeText(Math.max(midnight, end - 3_600_000)), end: timeText(end) };
}

export type Saving = { ok: true; draft: EntryDraft } | { ok: false; problem: string };

/**
 * What saving the editor asks of the store: the whole draft for a new session, the fields as the
 * session will have them for an existing one (unchanged times keep their seconds), or the problem.
 */
export function sessionSaving(key: string, form: SessionDraft, now: number, running: Running | null, entry?: DayEntry): Saving {
  const start = fieldInstant(key, form.start, entry?.start);
  const end = fieldInstant(key, form.end, entry?.end);
  if (start === null || end === null) return { ok: false, problem: FORM_TEXTS.badTime };
  const draft: EntryDraft = { taskId: form.taskId, start, end };
  // A session the timer recorded up to a moment now past may keep its end.
  const problem = entryProblem(draft, key, Math.max(now, entry?.end ?? now), running);
  return problem ? { ok: false, problem } : { ok: true, draft };
}

/** The instant of a cut typed for a stretch `start`–`end`, or the problem. */
export function cutInstant(key: string, text: string, start: number, end: number): { ok: true; at: number } | { ok: false; problem: string } {
  const at = timeOnDay(key, text);
  if (at === null) return { ok: false, problem: FORM_TEXTS.badTime };
  return at > start && at < end ? { ok: true, at } : { ok: false, problem: FORM_TEXTS.cutOutside };
}

/** A time field's first suggestion for a cut: the middle of the stretch, to the minute. */
export function cutSuggestion(start: number, end: number): string {
  const middle = start + (end - start) / 2;
  return timeText(middle - (middle % 60_000));
}

/**
 * Where a cut at `at` in a run of pieces goes: into the piece `at` falls in, else (between two
 * pieces) at the start of the next one, which only parts it from the one before.
 */
export function cutPlace(pieces: readonly CountedSlice[], at: number): { slice: SampledSlice; at: number } | null {
  const inside = pieces.find((x) => at > x.start && at < x.end);
  if (inside) return { slice: inside.slice, at };
  const next = pieces.find((x, i) => i > 0 && x.start >= at);
  return next ? { slice: next.slice, at: next.start } : null;
}

/** The pieces of a run as the slice operations name them. */
export const targetsOf = (pieces: readonly CountedSlice[]): SliceTarget[] => pieces.map((p) => ({ slice: p.slice, piece: p.piece }));

/** The slices a run's "还原" takes back whole. */
export const slicesOf = (pieces: readonly CountedSlice[]): string[] => [...new Set(pieces.map((p) => p.sliceId))];
