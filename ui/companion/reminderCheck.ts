/**
 * The due rule and the one check every reminder scheduler runs, and when each scheduler runs.
 * Every check reads the shared record first, so whichever window checks first voices a due
 * reminder and the others find nothing due.
 */

import { addDays, dateKey } from "../state/dates";
import type { Settings } from "../state/document";
import { isWorkingDay, tableDayStatus, type StatusOf } from "../state/workdays";
import { pickLine, type Line } from "./lines";
import { isMuted, readRecord, writeRecord, type RecordStorage, type ReminderKind, type ReminderRecord } from "./reminderRecord";

export const CHECK_EVERY_MS = 20_000;

type HoursSettings = Pick<Settings, "remindWorkHoursOnly" | "workStartHour" | "workEndHour" | "quietHoursOn" | "quietFromHour" | "quietToHour">;

export type ReminderSettings = Pick<Settings, "waterRemindOn" | "waterEveryMin" | "standRemindOn" | "standEveryMin"> & Partial<HoursSettings>;

/** Whether water and stand-up reminders may speak now, and since when they may without a break. */
export interface ReminderHours {
  open: boolean;
  /** The start of the stretch `now` lies in; -Infinity when nothing bounds it. */
  since: number;
}

const atHour = (day: Date, hour: number): number => new Date(day.getFullYear(), day.getMonth(), day.getDate(), hour).getTime();

/**
 * The stretch of a daily hour range [from, to) that `now` lies in (a range with from > to passes
 * midnight): its start, or null when `now` lies outside. Equal hours are an empty range.
 */
function stretchAt(from: number, to: number, now: number): { start: number; day: Date } | null {
  const today = new Date(now);
  const yesterday = addDays(today, -1);
  for (const day of from < to ? [today] : [today, yesterday]) {
    const start = atHour(day, from);
    const end = atHour(from < to ? day : addDays(day, 1), to);
    if (from !== to && now >= start && now < end) return { start, day };
  }
  return null;
}

/** The end of the latest 勿扰 stretch at or before `now`. */
function lastQuietEnd(to: number, now: number): number {
  const today = new Date(now);
  const end = atHour(today, to);
  return end <= now ? end : atHour(addDays(today, -1), to);
}

/**
 * The hours reminders keep: with `remindWorkHoursOnly`, the working hours (`workStartHour` to
 * `workEndHour`) of a working day by the holiday table, a shift that passes midnight belonging
 * to the day it started on; with `quietHoursOn`, never inside the 勿扰 range. Missing settings
 * (a caller that knows none) bound nothing.
 */
export function reminderHours(s: Partial<HoursSettings>, now: number, statusOf: StatusOf = tableDayStatus): ReminderHours {
  let since = -Infinity;
  if (s.remindWorkHoursOnly) {
    const shift = stretchAt(s.workStartHour ?? 0, s.workEndHour ?? 24, now);
    if (!shift || !isWorkingDay(dateKey(shift.day), statusOf)) return { open: false, since: -Infinity };
    since = shift.start;
  }
  if (s.quietHoursOn && s.quietFromHour !== undefined && s.quietToHour !== undefined && s.quietFromHour !== s.quietToHour) {
    if (stretchAt(s.quietFromHour, s.quietToHour, now)) return { open: false, since: -Infinity };
    since = Math.max(since, lastQuietEnd(s.quietToHour, now));
  }
  return { open: true, since };
}

/**
 * When a reminder last voiced at `last` is due: one interval later; but one that fell due while
 * reminders kept quiet comes one interval after they opened again, so the working day (or the
 * end of 勿扰) does not start with every reminder at once. A snooze (due ten minutes on) keeps.
 */
export function dueAt(last: number, everyMin: number, since: number): number {
  const at = last + everyMin * 60_000;
  return at < since ? since + everyMin * 60_000 : at;
}

/** How far ahead `nextReminderAt` looks: longer than any holiday break. */
const LOOK_AHEAD_HOURS = 24 * 21;

/**
 * When a reminder last voiced at `last` will next speak, by the hours reminders keep (ignoring a
 * mute); null when those hours never open within three weeks. The hours open and close only on
 * whole hours, so the search steps from hour to hour.
 */
export function nextReminderAt(last: number, everyMin: number, s: Partial<HoursSettings>, now: number, statusOf: StatusOf = tableDayStatus): number | null {
  let from = now;
  for (let step = 0; step < LOOK_AHEAD_HOURS; step++) {
    const hours = reminderHours(s, from, statusOf);
    if (hours.open) {
      const at = Math.max(dueAt(last, everyMin, hours.since), from);
      const then = reminderHours(s, at, statusOf);
      if (then.open && then.since === hours.since) return at;
      from = at;
      // A new stretch began by then: it is judged from its own start.
      if (then.open) continue;
    }
    const d = new Date(from);
    from = new Date(d.getFullYear(), d.getMonth(), d.getDate(), d.getHours() + 1).getTime();
  }
  return null;
}

/** Which reminder is due now (water first), or null; nothing outside the hours reminders keep. */
export function dueReminder(record: ReminderRecord, s: ReminderSettings, now: number, statusOf: StatusOf = tableDayStatus): ReminderKind | null {
  if (isMuted(record, now)) return null;
  const hours = reminderHours(s, now, statusOf);
  if (!hours.open) return null;
  if (s.waterRemindOn && now >= dueAt(record.lastWaterAt, s.waterEveryMin, hours.since)) return "water";
  if (s.standRemindOn && now >= dueAt(record.lastStandAt, s.standEveryMin, hours.since)) return "stand";
  return null;
}

export interface Voiced extends Line {
  kind: ReminderKind;
}

/**
 * One check: unless muted or blocked, voices the due reminder (at most one) and moves its last
 * time to now, so an unanswered reminder comes back a full interval later.
 */
export function runCheck(
  storage: RecordStorage,
  settings: ReminderSettings,
  now: number,
  blocked = false,
  random: () => number = Math.random,
): Voiced | null {
  const record = readRecord(storage, now);
  if (blocked) return null;
  const kind = dueReminder(record, settings, now);
  if (!kind) return null;
  const line = pickLine(kind, kind === "water" ? record.waterCount + 1 : 0, random);
  writeRecord(storage, kind === "water" ? { ...record, lastWaterAt: now } : { ...record, lastStandAt: now });
  return { kind, ...line };
}

type PetSettings = Pick<Settings, "petEnabled" | "deskPetEnabled">;

/** The desktop pet window is the voice of water and stand-up reminders. */
export function deskPetInUse(s: PetSettings, hostPresent: boolean): boolean {
  return hostPresent && s.deskPetEnabled;
}

/** The pet inside the main window shows when it is on and the desktop pet is not in use. */
export function inWindowPetShown(s: PetSettings, hostPresent: boolean): boolean {
  return s.petEnabled && !deskPetInUse(s, hostPresent);
}

/**
 * The main window raises water and stand-up banners when the desktop pet is not in use, or when
 * it is on but its window is put away (not on duty): reminders then fall to the main window.
 */
export function bannerSchedulerRuns(s: PetSettings, hostPresent: boolean, petOnDuty: boolean): boolean {
  return !(deskPetInUse(s, hostPresent) && petOnDuty);
}

/**
 * While the pet window is shown and checking it stamps this key at every check; once it is
 * hidden it removes the stamp. A stamp older than two checks (a pet window that ended without
 * removing it) no longer counts.
 */
export const PET_ON_DUTY_KEY = "hma.pet.onDuty";
const ON_DUTY_FOR_MS = 2 * CHECK_EVERY_MS + 5_000;

type DutyStorage = Pick<Storage, "getItem" | "setItem" | "removeItem"> | null;

export function markPetOnDuty(storage: DutyStorage, at: number): void {
  try {
    storage?.setItem(PET_ON_DUTY_KEY, String(at));
  } catch {
    // A full or refused store only means the main window may voice reminders too.
  }
}

export function clearPetOnDuty(storage: DutyStorage): void {
  try {
    storage?.removeItem(PET_ON_DUTY_KEY);
  } catch {
    // As above.
  }
}

function readStamp(storage: DutyStorage): number | null {
  let text: string | null;
  try {
    text = storage?.getItem(PET_ON_DUTY_KEY) ?? null;
  } catch {
    return null;
  }
  const stamp = text === null ? Number.NaN : Number(text);
  return Number.isFinite(stamp) ? stamp : null;
}

/** The stamp by the wall clock alone: made within the last two checks (and not far in the future). */
export function petOnDuty(storage: DutyStorage, now: number): boolean {
  const stamp = readStamp(storage);
  return stamp !== null && stampIsRecent(stamp, now);
}

const stampIsRecent = (stamp: number, now: number): boolean => stamp <= now + CHECK_EVERY_MS && now - stamp < ON_DUTY_FOR_MS;

/** Checks of the main window in a row that may pass without a new stamp before the pet counts as gone. */
export const MISSED_CHECKS_ALLOWED = 2;

/**
 * The main window's judgement of the pet's duty mark. By the wall clock alone a stamp looks
 * stale after the machine slept (every timer stopped while the clock went on) or after the clock
 * was set back, although the pet simply has not had its next check yet. So the main window also
 * counts its own checks: a stamp that changed since its previous check is a pet on duty, and an
 * unchanged stamp is given up only after MISSED_CHECKS_ALLOWED more checks (and once the wall clock
 * also calls it old). A stamp removed or unreadable is no pet, at once.
 */
export class PetDutyWatch {
  private lastStamp: number | null = null;
  private unchanged = 0;
  /** The verdict of the last look; null before the first. */
  last: boolean | null = null;

  onDuty(storage: DutyStorage, now: number): boolean {
    this.last = this.judge(storage, now);
    return this.last;
  }

  private judge(storage: DutyStorage, now: number): boolean {
    const stamp = readStamp(storage);
    const seenBefore = this.lastStamp;
    if (stamp === null || stamp !== seenBefore) {
      this.lastStamp = stamp;
      this.unchanged = 0;
      // A stamp seen for the first time by this window has only the wall clock to go by.
      return stamp !== null && (seenBefore !== null || stampIsRecent(stamp, now));
    }
    this.unchanged += 1;
    return this.unchanged <= MISSED_CHECKS_ALLOWED || stampIsRecent(stamp, now);
  }
}

/** One check of the main window's banner scheduler: silent while the desktop pet is on duty. */
export function mainWindowCheck(
  storage: DutyStorage,
  settings: ReminderSettings & PetSettings,
  hostPresent: boolean,
  duty: PetDutyWatch,
  now: number,
): Voiced | null {
  if (!bannerSchedulerRuns(settings, hostPresent, duty.onDuty(storage, now))) return null;
  return runCheck(storage, settings, now);
}

/**
 * One check of the pet window: while it is shown and the desktop pet is on it reports for duty
 * and voices what is due (unless a bubble is showing); otherwise it stands aside.
 */
export function petWindowCheck(
  storage: DutyStorage,
  settings: ReminderSettings & PetSettings,
  visible: boolean,
  blocked: boolean,
  now: number,
): Voiced | null {
  if (!petWindowChecks(settings, visible)) {
    clearPetOnDuty(storage);
    return null;
  }
  markPetOnDuty(storage, now);
  return runCheck(storage, settings, now, blocked);
}

/**
 * The pet window checks only while it is shown and the desktop pet is on: a put-away pet must
 * not claim reminders that nobody then sees.
 */
export function petWindowChecks(s: PetSettings, pageVisible: boolean): boolean {
  return pageVisible && s.deskPetEnabled;
}
