/**
 * The document's stored time slices of a day and their deep/communication split.
 * TODO(time axis): the time-axis module brings the shared split and day selection; use
 * those once it is in and remove this file.
 */

import { dateKey } from "../../state/dates";
import type { AppState, TimeSlice } from "../../state/document";

export interface Split {
  deep: number;
  comm: number;
  other: number;
  total: number;
}

const DEEP = new Set(["coding", "design", "doc"]);
const COMM = new Set(["chat", "meeting"]);

export function splitOf(slices: readonly TimeSlice[]): Split {
  const split = { deep: 0, comm: 0, other: 0, total: 0 };
  for (const s of slices) {
    const minutes = (s.end - s.start) / 60000;
    split.total += minutes;
    if (s.category === "idle") continue;
    if (DEEP.has(s.category)) split.deep += minutes;
    else if (COMM.has(s.category)) split.comm += minutes;
    else split.other += minutes;
  }
  return split;
}

/** The stored slices that start on the day of `key`, in time order. */
export function storedSlicesOfDay(state: AppState, key: string): TimeSlice[] {
  return state.slices.filter((s) => dateKey(s.start) === key).sort((a, b) => a.start - b.start);
}
