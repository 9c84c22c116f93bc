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

export function petOnDuty(storage: DutyStorage, now: number): boolean {
  let stamp: number;
  try {
    stamp = Number(storage?.getItem(PET_ON_DUTY_KEY) ?? Number.NaN);
  } catch {
    return false;
  }
  return Number.isFinite(stamp) && stamp <= now + CHECK_EVERY_MS && now - stamp < ON_DUTY_FOR_MS;
}

/**
 * The pet window checks only while it is shown and the desktop pet is on: a put-away pet must
 * not claim reminders that nobody then sees.
 */
export function petWindowChecks(s: PetSettings, pageVisible: boolean): boolean {
  return pageVisible && s.deskPetEnabled;
}
