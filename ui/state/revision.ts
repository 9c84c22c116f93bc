/**
 * Which of the two stored copies of the document is newer. Every write of the main window
 * stamps the text with its revision (as the last key, so it can be read off the end without
 * parsing megabytes), and the main window notes in local storage the newest revision the
 * database confirmed. The mirror wins over the database only when both belong to the same
 * document, the mirror's write is later, and the database never confirmed it: changes made
 * while the host could not be reached. A database copy put back on purpose (an older snapshot)
 * still wins over a mirror whose writes had all been saved.
 */

import { asRevision, type Revision } from "./document";

export const SAVED_MARK_KEY = "hma.state.saved";

const TAIL = /"revision":(\{"series":"[^"\\]+","count":\d+\})\}$/;

/** The revision at the end of a stored text, or null (an earlier version's text, or any other). */
export function readRevision(text: string): Revision | null {
  const m = TAIL.exec(text.slice(-160));
  if (!m) return null;
  try {
    return asRevision(JSON.parse(m[1]));
  } catch {
    return null;
  }
}

export function mirrorIsNewer(dbText: string, mirrorText: string, saved: Revision | null): boolean {
  if (mirrorText === dbText) return false;
  const db = readRevision(dbText);
  const mirror = readRevision(mirrorText);
  if (!db || !mirror || db.series !== mirror.series || mirror.count <= db.count) return false;
  return !(saved && saved.series === mirror.series && saved.count >= mirror.count);
}

type MarkStorage = Pick<Storage, "getItem" | "setItem"> | null;

export function readSavedMark(storage: MarkStorage): Revision | null {
  try {
    const text = storage?.getItem(SAVED_MARK_KEY) ?? null;
    return text === null ? null : asRevision(JSON.parse(text));
  } catch {
    return null;
  }
}

/** Notes the newest revision the database took; a refused write is ignored. */
export function writeSavedMark(storage: MarkStorage, revision: Revision): void {
  try {
    storage?.setItem(SAVED_MARK_KEY, JSON.stringify(revision));
  } catch {
    /* without the note a later load may prefer the mirror's newer copy, which is no loss */
  }
}
