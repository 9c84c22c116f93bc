/**
 * The undo history of a window's store: the last steps the user made, each the document before
 * and after it (documents share every record they did not change, so keeping fifty costs
 * little), and the steps undone since, for redo. A step is one user action: the operations run
 * in one turn of the event loop (the task editor's save, the end-of-day confirmation), or the
 * keystrokes of one text typed without a pause. A new step clears what could be redone.
 */

import type { AppState } from "./document";
import { patchDocument } from "./docPatch";
import type { CloudEffect, OpName } from "./operations";

export const HISTORY_LIMIT = 50;
/** Keystrokes in one text join one step while the pauses between them stay under this. */
export const TYPING_PAUSE_MS = 2000;

/**
 * Operations that are no step of the user's: the cloud sync's own documents, a finished focus
 * run, and the settings, some of which stand for the state of the desktop windows and the
 * system (undoing them in the document alone would make them untrue), and whose fields keep
 * the browser's own undo.
 */
export const UNRECORDED: ReadonlySet<OpName> = new Set<OpName>(["applyCloud", "replaceState", "addSession", "updateSettings", "setWorkEndHour"]);

export interface Step {
  readonly id: number;
  readonly before: AppState;
  readonly after: AppState;
  /** The operations of the step, in the order they ran. */
  readonly ops: readonly OpName[];
  /** What the view called the action, for the undo toast; none for most steps. */
  readonly label?: string;
  /** The text a typing step edits; the next keystroke in it joins the step. */
  readonly typing?: string;
  /** When its last operation ran. */
  readonly at: number;
}

export interface History {
  readonly done: readonly Step[];
  readonly undone: readonly Step[];
}

export const EMPTY_HISTORY: History = Object.freeze({ done: [], undone: [] });

/**
 * The text an operation types into, when it is an edit of one text field: a sticky's content,
 * a day's log or mood line, a weekly report.
 */
export function typingKey(name: OpName, args: readonly unknown[]): string | undefined {
  const changes = args[1];
  const only = (field: string) => !!changes && typeof changes === "object" && Object.keys(changes).length === 1 && field in changes;
  if (name === "updateSticky" && only("content")) return `sticky:${String(args[0])}`;
  if (name === "saveLog" && only("finalSummary")) return `log:${String(args[0])}`;
  if (name === "saveLog" && only("moodNote")) return `mood:${String(args[0])}`;
  if (name === "saveWeeklyLog") return `week:${String(args[0])}`;
  return undefined;
}

/** A new step: the end of the list, past the limit the oldest goes; nothing is left to redo. */
export function addStep(h: History, step: Step, limit: number = HISTORY_LIMIT): History {
  const done = [...h.done, step];
  return { done: done.length > limit ? done.slice(done.length - limit) : done, undone: [] };
}

/** The last step grown by one more operation of the same action (or keystroke of the same text). */
export function extendStep(h: History, op: OpName, after: AppState, at: number): History {
  const last = h.done[h.done.length - 1];
  if (!last) return h;
  return { done: [...h.done.slice(0, -1), { ...last, ops: [...last.ops, op], after, at }], undone: [] };
}

/** Whether only the sync book (and the revision) differ: the outbox's acknowledgements between two keystrokes. */
function sameRecords(a: AppState, b: AppState): boolean {
  if (a === b) return true;
  const x = a as unknown as Record<string, unknown>;
  const y = b as unknown as Record<string, unknown>;
  for (const key of new Set([...Object.keys(x), ...Object.keys(y)])) {
    if (key !== "sync" && key !== "revision" && x[key] !== y[key]) return false;
  }
  return true;
}

/** Whether a keystroke joins the last step: same text, no other change in between, no long pause. */
export function continuesTyping(h: History, typing: string | undefined, before: AppState, at: number): boolean {
  const last = h.done[h.done.length - 1];
  return typing !== undefined && !!last && last.typing === typing && at - last.at < TYPING_PAUSE_MS && sameRecords(last.after, before);
}

export interface Travel {
  history: History;
  state: AppState;
  cloud: CloudEffect[];
  step: Step;
}

/**
 * Undoes the last step on `current`: what it changed goes back, where nothing else changed it
 * since. A step that has nothing left to undo (all of it changed since) is dropped, and the one
 * before it is undone instead. Null when there is nothing to undo.
 */
export function undoStep(h: History, current: AppState): Travel | null {
  const done = [...h.done];
  for (let step = done.pop(); step; step = done.pop()) {
    const { state, cloud } = patchDocument(current, step.after, step.before);
    if (state !== current) return { history: { done, undone: [...h.undone, step] }, state, cloud, step };
  }
  return null;
}

/** Redoes the step undone last, the same way. Null when there is nothing to redo. */
export function redoStep(h: History, current: AppState): Travel | null {
  const undone = [...h.undone];
  for (let step = undone.pop(); step; step = undone.pop()) {
    const { state, cloud } = patchDocument(current, step.before, step.after);
    if (state !== current) return { history: { done: [...h.done, step], undone }, state, cloud, step };
  }
  return null;
}
