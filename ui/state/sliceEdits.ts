/**
 * Corrections of sampled slices. The host keeps the sampled slices (seven days); the user's
 * corrections live in the day records, by slice id: a slice can be cut into pieces, and each
 * piece filed under another category, given to a task or a project, or deleted. Every time
 * figure counts slices through `countedDaySlices`, which applies them.
 */

import type { ActivityCategory, DayLog, SliceEdit, SlicePiece, TimeSlice } from "./document";

/** The fields of a sampled slice that a correction keeps. */
export type SampledSlice = Pick<TimeSlice, "id" | "start" | "end" | "app" | "title" | "category">;

/** One piece of a slice as the figures count it, with the user's corrections. */
export interface CountedSlice {
  /** The slice's id for its first piece, `{id}~{n}` for the later ones. */
  id: string;
  sliceId: string;
  piece: number;
  start: number;
  end: number;
  app: string;
  title: string;
  category: ActivityCategory;
  taskId: string | null;
  projectId: string | null;
  deleted: boolean;
  /** The piece carries a correction of its own. */
  edited: boolean;
  /** A cut parts this piece from the one before it. */
  cutBefore: boolean;
  /** The slice the piece is of, as the slice operations want it. */
  slice: SampledSlice;
}

/** A correction that changes nothing yet, holding the slice as it is now. */
export function newSliceEdit(slice: SampledSlice): SliceEdit {
  return { start: slice.start, end: slice.end, app: slice.app, title: slice.title, category: slice.category, cuts: [], pieces: [{}] };
}

/** The correction with the slice's sampled fields as they are now (a slice of today still grows). */
function withSnapshot(edit: SliceEdit | undefined, slice: SampledSlice): SliceEdit {
  if (!edit) return newSliceEdit(slice);
  return { ...edit, start: slice.start, end: Math.max(slice.end, edit.end), app: slice.app, title: slice.title, category: slice.category };
}

/** The bounds of each piece of `slice` cut at `cuts`: cuts outside its span are ignored. */
function pieceBounds(slice: Pick<SampledSlice, "start" | "end">, cuts: readonly number[]): number[] {
  return [slice.start, ...cuts.filter((c) => c > slice.start && c < slice.end), slice.end];
}

const isEdited = (p: SlicePiece | undefined): boolean =>
  !!p && (p.category !== undefined || p.taskId !== undefined || p.projectId !== undefined || p.deleted === true);

/** The pieces of `slice` under its correction; the slice whole when it has none. */
export function slicePieces(slice: SampledSlice, edit?: SliceEdit): CountedSlice[] {
  const bounds = pieceBounds(slice, edit?.cuts ?? []);
  const out: CountedSlice[] = [];
  for (let i = 0; i + 1 < bounds.length; i++) {
    const p = edit?.pieces[i];
    out.push({
      id: i === 0 ? slice.id : `${slice.id}~${i}`,
      sliceId: slice.id,
      piece: i,
      start: bounds[i],
      end: bounds[i + 1],
      app: slice.app,
      title: slice.title,
      category: p?.category ?? slice.category,
      taskId: p?.taskId ?? null,
      projectId: p?.projectId ?? null,
      deleted: p?.deleted === true,
      edited: isEdited(p),
      cutBefore: i > 0 || (edit?.cuts.includes(slice.start) ?? false),
      slice,
    });
  }
  return out;
}

/** The correction of `slice` with `changes` merged into piece `piece`. */
export function correctPiece(edit: SliceEdit | undefined, slice: SampledSlice, piece: number, changes: SlicePiece): SliceEdit {
  const e = withSnapshot(edit, slice);
  if (piece < 0 || piece >= e.pieces.length) return e;
  const merged: SlicePiece = { ...e.pieces[piece], ...changes };
  // A task names its own project: giving a piece a task takes its project away, and the other way round.
  if (changes.taskId) merged.projectId = null;
  if (changes.projectId) merged.taskId = null;
  if (merged.deleted !== true) delete merged.deleted;
  return { ...e, pieces: e.pieces.map((p, i) => (i === piece ? merged : p)) };
}

/**
 * The correction of `slice` with a cut at `at`: the piece it falls into becomes two alike. A cut
 * at the slice's start only parts it from the slice before; one outside the slice, or where a
 * cut is already, changes nothing (null).
 */
export function cutSlice(edit: SliceEdit | undefined, slice: SampledSlice, at: number): SliceEdit | null {
  const e = withSnapshot(edit, slice);
  if (at < e.start || at >= e.end || e.cuts.includes(at)) return null;
  const cuts = [...e.cuts, at].sort((a, b) => a - b);
  if (at === e.start) return { ...e, cuts };
  const before = e.cuts.filter((c) => c > e.start && c < at).length;
  const pieces = [...e.pieces.slice(0, before + 1), { ...e.pieces[before] }, ...e.pieces.slice(before + 1)];
  return { ...e, cuts, pieces };
}

/**
 * The slices one day counts, cut and corrected: the sampled slices and the stored ones (one
 * with the id and start of a sampled slice counts once), and each corrected slice that neither
 * list holds any more, from what its correction kept of it. Deleted pieces are left out unless
 * `withDeleted`. Sorted by start.
 */
export function countedDaySlices(
  sampled: readonly SampledSlice[],
  stored: readonly SampledSlice[],
  edits: DayLog["sliceEdits"] | undefined,
  withDeleted = false,
): CountedSlice[] {
  const seen = new Set<string>();
  const ids = new Set<string>();
  const slices: SampledSlice[] = [];
  for (const s of [...sampled, ...stored]) {
    const key = `${s.id}@${s.start}`;
    if (seen.has(key)) continue;
    seen.add(key);
    ids.add(s.id);
    slices.push(s);
  }
  if (edits) for (const [id, e] of Object.entries(edits)) if (!ids.has(id)) slices.push({ id, start: e.start, end: e.end, app: e.app, title: e.title, category: e.category });
  const out: CountedSlice[] = [];
  for (const s of slices) for (const p of slicePieces(s, edits?.[s.id])) if (withDeleted || !p.deleted) out.push(p);
  return out.sort((a, b) => a.start - b.start);
}
