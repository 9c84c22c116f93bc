/** Sticky notes and jotted notes: colours, display order, the grid's look, a task from a sticky. */

import type { Note, Sticky, StickyColor } from "../state/document";

export const RECENT_NOTES = 5;
export const TASK_TITLE_MAX = 40;

export const isBlank = (text: string): boolean => text.trim() === "";

/** The five newest jotted notes (the list is kept newest first). */
export function newestNotes(notes: readonly Note[]): Note[] {
  return [...notes].sort((a, b) => b.createdAt - a.createdAt).slice(0, RECENT_NOTES);
}

/** The five newest jotted notes, and the one asked for (a note the search found) in its place when it is older. */
export function recentNotesWith(notes: readonly Note[], id: string | null): Note[] {
  const newest = newestNotes(notes);
  const shown = id === null || newest.some((n) => n.id === id) ? undefined : notes.find((n) => n.id === id);
  return shown ? [...newest, shown] : newest;
}

export interface StickyLook {
  key: StickyColor;
  label: string;
  /** The theme token of the tint; edges are fixed colours. */
  tint: string;
  edge: string;
}

export const STICKY_COLORS: readonly StickyLook[] = [
  { key: "green", label: "草绿", tint: "var(--mint-soft)", edge: "#6ba348" },
  { key: "lemon", label: "柠黄", tint: "var(--lemon-soft)", edge: "#cfa245" },
  { key: "pink", label: "樱花", tint: "var(--pink-soft)", edge: "#d8aeb3" },
  { key: "sky", label: "雾蓝", tint: "var(--sky-soft)", edge: "#6ea6bf" },
  { key: "cream", label: "米白", tint: "var(--panel-3)", edge: "#b6c2a8" },
];

/** The look of a colour key; any unknown key is green. */
export function stickyLook(color: string): StickyLook {
  return STICKY_COLORS.find((c) => c.key === color) ?? STICKY_COLORS[0];
}

/** Pinned before unpinned, then the most recently changed first. */
export function displayOrder(stickies: readonly Sticky[]): Sticky[] {
  return [...stickies].sort((a, b) => Number(b.pinned) - Number(a.pinned) || b.updatedAt - a.updatedAt);
}

/** The tilt of the note at a position of the grid, in degrees. */
export function stickyTilt(index: number): number {
  return index % 3 === 0 ? -0.6 : index % 3 === 1 ? 0.5 : 0;
}

/** Rows of a sticky's text area: one per 14 characters, rounded up, between 3 and 8. */
export function stickyRows(content: string): number {
  return Math.min(8, Math.max(3, Math.ceil(content.length / 14)));
}

/** "变成任务": the first line cut to 40 characters ("新任务" when empty) and the whole text as note. */
export function taskFromSticky(content: string): { title: string; note: string } {
  const first = Array.from(content.split(/\r?\n/)[0]).slice(0, TASK_TITLE_MAX).join("");
  return { title: isBlank(first) ? "新任务" : first, note: content };
}
