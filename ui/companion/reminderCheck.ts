/**
 * The due rule and the one check every reminder scheduler runs, and when each scheduler runs.
 * Every check reads the shared record first, so whichever window checks first voices a due
 * reminder and the others find nothing due.
 */

import type { Settings } from "../state/document";
import { pickLine, type Line } from "./lines";
import { isMuted, readRecord, writeRecord, type RecordStorage, type ReminderKind, type ReminderRecord } from "./reminderRecord";

export const CHECK_EVERY_MS = 20_000;

export type ReminderSettings = Pick<Settings, "waterRemindOn" | "waterEveryMin" | "standRemindOn" | "standEveryMin">;

/** Which reminder is due now (water first), or null. */
export function dueReminder(record: ReminderRecord, s: ReminderSettings, now: number): ReminderKind | null {
  if (isMuted(record, now)) return null;
  if (s.waterRemindOn && now - record.lastWaterAt >= s.waterEveryMin * 60_000) return "water";
  if (s.standRemindOn && now - record.lastStandAt >= s.standEveryMin * 60_000) return "stand";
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
