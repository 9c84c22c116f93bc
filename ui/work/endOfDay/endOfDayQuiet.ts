/**
 * "今天不再提醒" on the dashboard's end-of-day prompt: the date it was given on, kept in local
 * storage so it holds for that day across section switches and reloads of the main window.
 */

export const EOD_QUIET_KEY = "hma.eod.quietOn";

type QuietStorage = Pick<Storage, "getItem" | "setItem"> | null;

/** The date key the prompt was last silenced for, or null. */
export function readQuietDay(storage: QuietStorage): string | null {
  try {
    const v = storage?.getItem(EOD_QUIET_KEY) ?? null;
    return v && /^\d{4}-\d{2}-\d{2}$/.test(v) ? v : null;
  } catch {
    return null;
  }
}

/** Silences the prompt for the day `key`; a refused write keeps it silent only while shown. */
export function writeQuietDay(storage: QuietStorage, key: string): void {
  try {
    storage?.setItem(EOD_QUIET_KEY, key);
  } catch {
    /* the dismissal then lasts as long as the prompt is shown */
  }
}
