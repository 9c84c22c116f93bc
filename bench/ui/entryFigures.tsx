/**
 * Editing a time entry on a year's document: the operation with its write, and the operation
 * with the views that show the figures it changes drawn again (the logs view's day with its
 * records, the dashboard, the statistics with a range report and the month of moods), each beside
 * the same view after another change of a task.
 */

import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { StoreContext } from "../../ui/components/useStore";
import { addDays, dateKey } from "../../ui/state/dates";
import type { AppState, TimeSlice } from "../../ui/state/document";
import { Persistence } from "../../ui/state/persistence";
import { correctPiece } from "../../ui/state/sliceEdits";
import { Store } from "../../ui/state/store";
import { dayEntries } from "../../ui/state/timeEntries";
import { Dashboard } from "../../ui/shell/dashboard/Dashboard";
import { LogsView } from "../../ui/work/logs/LogsView";
import { StatsView } from "../../ui/work/stats/StatsView";
import { BENCH_NOW } from "./benchClock";
import { FULL_SIZE, QUICK_SIZE, largeDocument, oneYear, withTodayTasks } from "./generate";

type Measure = (name: string, runs: number, body: (i: number) => void, aim?: number) => unknown;

const at = (day: Date, h: number, m = 0) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), h, m).getTime();

/**
 * The year's document with the timer's sessions of its days (one or two a task, one after the
 * other from 9 o'clock, up to twelve tasks a day), a week of slices as the host samples them (one
 * a window and five minutes), and a few corrections a day over the last month.
 */
export function timedYear(end: Date, quick = false): AppState {
  const doc = withTodayTasks(oneYear(largeDocument(end, quick ? QUICK_SIZE : FULL_SIZE), end), end, quick ? 20 : 200);
  const cursor = new Map<string, { at: number; tasks: number }>();
  const tasks = doc.tasks.map((t, i) => {
    const day = new Date(`${t.planDate}T00:00:00`);
    const c = cursor.get(t.planDate) ?? { at: at(day, 9), tasks: 0 };
    cursor.set(t.planDate, c);
    if (c.tasks++ >= 12) return t;
    const entries = [];
    for (let k = 0; k < 1 + (i % 2); k++) {
      const start = c.at + 5 * 60_000;
      const stop = start + (20 + ((i * 7 + k * 13) % 30)) * 60_000;
      if (stop > Math.min(end.getTime(), at(day, 18))) break;
      entries.push({ id: `e_${i}_${k}`, start, end: stop, source: k === 1 ? ("manual" as const) : ("timer" as const) });
      c.at = stop;
    }
    return { ...t, entries };
  });
  const apps = [["Code", "coding"], ["WeChat", "chat"], ["chrome", "browse"], ["WINWORD", "doc"], ["Figma", "design"], ["Zoom", "meeting"], ["Postman", "other"]] as const;
  const slices: TimeSlice[] = [];
  for (let d = 6; d >= 0; d--) {
    const day = addDays(end, -d);
    for (let t = at(day, 9), i = 0; t < Math.min(at(day, 18), end.getTime()); t += 300_000, i++) {
      const [app, category] = apps[(Math.floor(i / 4) + d) % apps.length];
      slices.push({ id: `u_${t}`, start: t, end: t + 290_000, app, title: `${app} 窗口 ${i % 5}`, category, taskId: null });
    }
  }
  const logs = { ...doc.logs };
  for (let d = 0; d < 30; d++) {
    const key = dateKey(addDays(end, -d));
    const day = slices.filter((s) => dateKey(s.start) === key).slice(0, 6);
    const edits = Object.fromEntries(day.map((s, k) => [s.id, correctPiece(undefined, s, 0, k % 2 ? { category: "doc" } : { projectId: doc.projects[k % doc.projects.length].id })]));
    if (day.length) logs[key] = { ...(logs[key] ?? { date: key, autoSummary: "", finalSummary: "", overtimeMin: 0, moodNote: "" }), sliceEdits: edits };
  }
  return { ...doc, tasks, slices, logs };
}

class MemoryStorage {
  private map = new Map<string, string>();
  getItem(k: string) { return this.map.get(k) ?? null; }
  setItem(k: string, v: string) { this.map.set(k, v.slice(0)); }
}

/** With `quick`, a small document and one run of each figure: only whether they still work. */
export function entryFigures(container: HTMLElement, measure: Measure, quick = false): { counts: { tasks: number; entries: number; slices: number; megabytes: number } } {
  // The documents end at the bench clock's moment, on which the views take today.
  const end = new Date(BENCH_NOW);
  const runs = (n: number) => (quick ? 1 : n);
  const doc = timedYear(end, quick);
  const today = dateKey(end);
  let now = end.getTime();
  const persistence = new Persistence({
    host: { present: true, stateLoad: async () => null, stateSave: async () => null },
    storage: new MemoryStorage(),
    setTimer: () => 0,
  });
  const store = new Store({ initial: doc, write: (s) => persistence.writeState(s), clock: () => now });
  // Each run moves the end of one of today's sessions a minute back, or forth again.
  const edit = (i: number) => {
    const todays = dayEntries(store.state.tasks, today);
    const e = todays[Math.floor(Math.abs(i) / 2) % todays.length];
    if (!store.ops.updateEntry(today, e.id, { end: e.end + (Math.abs(i) % 2 ? 60_000 : -60_000) })) throw new Error("the edit was refused");
  };
  measure("edit a session's end: operation + write (a year)", runs(40), edit, 16);

  for (const [name, view] of [
    ["edit a session's end: operation + logs view's day drawn (a year)", () => <LogsView />],
    ["edit a session's end: operation + dashboard drawn (a year)", () => <Dashboard state={store.state} onSelect={() => {}} onEndOfDay={() => {}} />],
    ["edit a session's end: operation + statistics drawn (a year)", () => <StatsView state={store.state} />],
  ] as const) {
    const root = createRoot(container);
    const draw = () => root.render(<StoreContext.Provider value={store}>{view()}</StoreContext.Provider>);
    flushSync(draw);
    measure(name, runs(30), (i) => {
      now += 1000;
      edit(i);
      flushSync(draw);
    }, 16);
    // For comparison: another change of one of today's tasks (its note), the same view drawn again.
    const ids = dayEntries(store.state.tasks, today).map((e) => e.taskId);
    measure("  the same, a task's note changed instead", runs(30), (i) => {
      store.ops.updateTask(ids[Math.abs(i) % ids.length], { note: `备注 ${i}` });
      flushSync(draw);
    });
    root.unmount();
  }
  const text = JSON.stringify(store.state);
  return {
    counts: {
      tasks: doc.tasks.length,
      entries: doc.tasks.reduce((n, t) => n + (t.entries?.length ?? 0), 0),
      slices: doc.slices.length,
      megabytes: Buffer.byteLength(text, "utf8") / 1048576,
    },
  };
}
