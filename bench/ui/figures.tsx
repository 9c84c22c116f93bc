/** The UI's figures: normalisation, one store operation with its write, one shell re-render. */

import { BENCH_NOW } from "./benchClock";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { normalizeState, type AppState } from "../../ui/state/document";
import { Persistence } from "../../ui/state/persistence";
import { Store } from "../../ui/state/store";
import { StoreContext } from "../../ui/components/useStore";
import { ShellFrame } from "../../ui/shell/ShellFrame";
import { StatsView } from "../../ui/work/stats/StatsView";
import { entryFigures } from "./entryFigures";
export { yearCsv } from "./exportFigures";
import { FULL_SIZE, QUICK_SIZE, largeDocument, oneYear, withMonthOfSlices, withTodayTasks } from "./generate";

export interface Figure {
  name: string;
  median: number;
  p95: number;
  runs: number;
  aim?: number;
}

function measure(name: string, runs: number, body: (i: number) => void, aim?: number): Figure {
  for (let i = 0; i < Math.min(5, runs); i++) body(-1 - i);
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    body(i);
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return { name, median: times[Math.floor(runs / 2)], p95: times[Math.min(runs - 1, Math.floor(runs * 0.95))], runs, aim };
}

/** A local-storage stand-in that, like the web view's, keeps a copy of the string. */
class MemoryStorage {
  private map = new Map<string, string>();
  getItem(k: string) { return this.map.get(k) ?? null; }
  setItem(k: string, v: string) { this.map.set(k, v.slice(0)); }
}

/** Document texts for the mirror-write figure in a real browser. */
export function mirrorSamples(quick = false): { label: string; text: string }[] {
  const end = new Date(BENCH_NOW);
  const full = largeDocument(end, quick ? QUICK_SIZE : FULL_SIZE);
  return [
    { label: "one year (tasks, logs and sessions of the last 365 days)", text: JSON.stringify(oneYear(full, end)) },
    { label: "the whole large document", text: JSON.stringify(full) },
  ];
}

/** With `quick`, a small document and one run of each figure: only whether they still work. */
export function runFigures(container: HTMLElement, quick = false) {
  const end = new Date(BENCH_NOW);
  const doc = largeDocument(end, quick ? QUICK_SIZE : FULL_SIZE);
  const runs = (n: number) => (quick ? 1 : n);
  const today = quick ? 20 : 200;
  const text = JSON.stringify(doc);
  const sizeMb = Buffer.byteLength(text, "utf8") / (1024 * 1024);
  const parsed = () => JSON.parse(text) as unknown;

  const figures: Figure[] = [];
  const inputs = Array.from({ length: 30 }, parsed);
  figures.push(measure("normalizeState (parsed document)", runs(25), (i) => void normalizeState(inputs[Math.abs(i) % inputs.length]), 100));
  figures.push(measure("JSON.parse + normalizeState (load)", runs(15), () => void normalizeState(JSON.parse(text))));

  const persistence = new Persistence({
    host: { present: true, stateLoad: async () => null, stateSave: async () => null },
    storage: new MemoryStorage(),
    setTimer: () => 0,
  });
  let now = end.getTime();
  const store = new Store({ initial: normalizeState(parsed()), write: (s) => persistence.writeState(s), clock: () => (now += 1000) });
  const ids = store.state.tasks.slice(-200).map((t) => t.id);
  figures.push(measure("store operation + writeState (updateTask)", runs(40), (i) => store.ops.updateTask(ids[Math.abs(i) % ids.length], { note: `备注 ${i}` }), 16));
  figures.push(measure("store operation + writeState (startTimer)", runs(40), (i) => store.ops.startTimer(ids[Math.abs(i) % ids.length]), 16));
  // Repeating tasks: the main window looks for occurrences due once changes of the tasks settle.
  const rule = { kind: "workdays", weekdays: [], monthDay: 1, every: 1, start: "2020-01-01", skipHolidays: true } as const;
  const repeating = new Store({ initial: store.state, clock: () => now });
  for (let i = 0; i < 20; i++) repeating.ops.addSeries({ title: `重复 ${i}`, planDate: "" }, { ...rule, weekdays: [] });
  figures.push(measure("repeatTasks, 20 series, nothing due (idle look)", runs(200), () => repeating.ops.repeatTasks()));
  figures.push(measure("store operation alone (updateTask, no write)", runs(200), (i) => {
    const s = new Store({ initial: store.state, clock: () => now });
    s.ops.updateTask(ids[Math.abs(i) % ids.length], { note: "x" });
  }));

  // The dashboard as the shell draws it each second: the large document with 200 tasks planned
  // today and a month of stored slices.
  const busy = new Store({ initial: withMonthOfSlices(withTodayTasks(store.state, end, today), end), clock: () => now });
  const state: AppState = busy.state;
  const frame = (t: number) => (
    <StoreContext.Provider value={busy}>
      <ShellFrame
        state={state} now={t} active="dashboard" signedIn={false} hostPresent quickNoteOpen={false} endOfDayOpen={false}
        banners={[]} update={null} onSelect={() => {}} onQuickNote={() => {}} onClockIn={() => {}} onEndOfDay={() => {}} onUpdateLater={() => {}} onUpdateGo={() => {}}
      />
    </StoreContext.Provider>
  );
  const root = createRoot(container);
  let t = end.getTime();
  flushSync(() => root.render(frame(t)));
  figures.push(measure(`shell + dashboard, one clock second (${today} today)`, runs(300), () => {
    t += 1000;
    flushSync(() => root.render(frame(t)));
  }, 4));
  // Once a minute the dashboard's figures are worked out again from the document.
  figures.push(measure(`shell + dashboard, the minute turns (${today} today)`, runs(60), () => {
    t += 60_000;
    flushSync(() => root.render(frame(t)));
  }));
  root.unmount();

  figures.push(measure("statistics view, first render (month of slices)", runs(30), () => {
    const r = createRoot(container);
    flushSync(() => r.render(<StatsView state={state} now={end.getTime()} />));
    r.unmount();
  }, 50));

  const entries = entryFigures(container, (...args) => figures.push(measure(...args)), quick);

  return { sizeMb, counts: { tasks: doc.tasks.length, days: Object.keys(doc.logs).length, sessions: doc.sessions.length, stickies: doc.stickies.length }, entryCounts: entries.counts, figures };
}
