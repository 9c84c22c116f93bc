/**
 * The CSV of a year's time records: a year's document whose every working day holds timed
 * sessions and, as stored slices, the host's five-minute samples from 9 to 18 o'clock (more
 * than the host keeps, so the worst a document can carry), written by the export.
 */

import { addDays, dateKey } from "../../ui/state/dates";
import type { AppState, TimeSlice } from "../../ui/state/document";
import { isWorkingDay } from "../../ui/state/workdays";
import { timeEntriesCsv } from "../../ui/work/export/exportFiles";
import { BENCH_NOW } from "./benchClock";
import { timedYear } from "./entryFigures";

const at = (day: Date, h: number) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), h).getTime();

export function sampledYear(end: Date, quick = false): AppState {
  const doc = timedYear(end, quick);
  const apps = [["Code", "coding"], ["WeChat", "chat"], ["chrome", "browse"], ["WINWORD", "doc"], ["Figma", "design"], ["Zoom", "meeting"]] as const;
  const slices: TimeSlice[] = [];
  for (let d = quick ? 20 : 365; d >= 7; d--) {
    const day = addDays(end, -d);
    if (!isWorkingDay(dateKey(day))) continue;
    for (let t = at(day, 9), i = 0; t < at(day, 18); t += 300_000, i++) {
      const [app, category] = apps[(Math.floor(i / 4) + d) % apps.length];
      slices.push({ id: `y_${t}`, start: t, end: t + 290_000, app, title: `${app} 窗口 ${i % 5}，"第${i}段"`, category, taskId: null });
    }
  }
  return { ...doc, slices: [...slices, ...doc.slices] };
}

/** The year's CSV, and how long making it took (milliseconds, median of `runs`). */
export function yearCsv(quick = false, runs = quick ? 1 : 7): { text: string; rows: number; ms: number; from: string; to: string } {
  const end = new Date(BENCH_NOW);
  const doc = sampledYear(end, quick);
  const range = { from: dateKey(addDays(end, -364)), to: dateKey(end) };
  const times: number[] = [];
  let text = "";
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    text = timeEntriesCsv(doc, range).content;
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return { text, rows: text.split("\r\n").length - 2, ms: times[Math.floor(times.length / 2)], ...range };
}
