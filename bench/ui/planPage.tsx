/**
 * The plan view's figures in a real browser: first render of the plan view and the projects
 * view, and one drag-and-drop update on the board with its mirror write, on a large document.
 */

import { BENCH_NOW } from "./benchClock";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { StoreContext } from "../../ui/components/useStore";
import type { AppState } from "../../ui/state/document";
import { afterPaintWhenIdle } from "../../ui/state/afterPaint";
import { Persistence } from "../../ui/state/persistence";
import { Store } from "../../ui/state/store";
import { PlanView } from "../../ui/work/PlanView";
import { ProjectsView } from "../../ui/work/ProjectsView";
import { dateKey } from "../../ui/state/dates";
import { FULL_SIZE, QUICK_SIZE, largeDocument, oneYear, withTodayTasks } from "./generate";

const END = new Date(BENCH_NOW);
const NOW = END.getTime();

export interface Sample { median: number; p95: number; max: number }

function stats(times: number[]): Sample {
  const s = [...times].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], p95: s[Math.min(s.length - 1, Math.floor(s.length * 0.95))], max: s[s.length - 1] };
}

/** Resolves once the frame after the current work was painted. */
const painted = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

/** A task queued now runs after the current task, its microtasks and a rendering update that comes between. */
const nextTask = () => new Promise<void>((r) => {
  const ch = new MessageChannel();
  ch.port1.onmessage = () => r();
  ch.port2.postMessage(null);
});

/**
 * The main-thread time the next frame's rendering takes: from its animation frame callbacks to
 * the task after them (style, layout, paint and the hand-over to the compositor).
 */
const renderingOfNextFrame = () => new Promise<number>((r) => {
  requestAnimationFrame(() => {
    const t0 = performance.now();
    void nextTask().then(() => r(performance.now() - t0));
  });
});

/** localStorage, timing each mirror write and noting refused ones (a document over the quota). */
function timedStorage(writes: number[], refused: { any: boolean }) {
  return {
    getItem: (k: string) => localStorage.getItem(k),
    setItem: (k: string, v: string) => {
      const t0 = performance.now();
      try {
        localStorage.setItem(k, v);
      } catch (e) {
        refused.any = true;
        throw e;
      } finally {
        writes.push(performance.now() - t0);
      }
    },
  };
}

function mount(container: HTMLElement, store: Store, view: "plan" | "projects") {
  const root = createRoot(container);
  const draw = () => (
    <StoreContext.Provider value={store}>
      {view === "plan" ? <PlanView state={store.state} now={NOW} /> : <ProjectsView state={store.state} now={NOW} />}
    </StoreContext.Provider>
  );
  flushSync(() => root.render(draw()));
  const unsubscribe = store.subscribe(() => root.render(draw()));
  return () => {
    unsubscribe();
    root.unmount();
  };
}

export type MirrorTiming = "at once" | "when idle";

export interface DocumentFigures {
  label: string;
  megabytes: number;
  tasks: number;
  today: number;
  firstRender: Record<"plan" | "projects", Sample>;
  drop: Record<MirrorTiming, { update: Sample; script: Sample; rendering: Sample; mirror: Sample; mirrorFailed: boolean }>;
}

async function firstRender(doc: AppState, view: "plan" | "projects", runs: number): Promise<Sample> {
  const times: number[] = [];
  for (let i = -2; i < runs; i++) {
    const container = document.createElement("div");
    document.body.appendChild(container);
    const store = new Store({ initial: doc, clock: () => NOW });
    const t0 = performance.now();
    const unmount = mount(container, store, view);
    const script = performance.now() - t0;
    const rendering = await renderingOfNextFrame();
    if (i >= 0) times.push(script + rendering);
    await painted();
    unmount();
    container.remove();
  }
  return stats(times);
}

function fire(target: Element, type: string, data: DataTransfer) {
  target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
}

async function dropUpdates(doc: AppState, timing: MirrorTiming, runs: number, dragMs: number) {
  const writes: number[] = [];
  const refused = { any: false };
  const persistence = new Persistence({
    host: { present: true, stateLoad: async () => null, stateSave: async () => null },
    storage: timedStorage(writes, refused),
    setTimer: () => 0,
    log: { warn: () => {} },
    ...(timing === "when idle" ? { deferMirror: (fn: () => void) => afterPaintWhenIdle(fn) } : {}),
  });
  const store = new Store({
    initial: doc,
    clock: () => NOW,
    write: (s) => persistence.writeState(s),
  });
  const container = document.createElement("div");
  document.body.appendChild(container);
  const unmount = mount(container, store, "plan");
  localStorage.clear();
  const updates: number[] = [];
  const scripts: number[] = [];
  const renderings: number[] = [];
  const mirrors: number[] = [];
  for (let i = -3; i < runs; i++) {
    const [from, to] = i % 2 ? ["done", "todo"] : ["todo", "done"];
    const card = container.querySelector(`[data-testid="board.col.${from}"] [data-testid="board.card"]`);
    const target = container.querySelector(`[data-testid="board.col.${to}"]`);
    if (!card || !target) throw new Error(`the board has no card under ${from} or no ${to} column: is today's plan empty?`);
    const data = new DataTransfer();
    fire(card, "dragstart", data);
    fire(target, "dragover", data);
    // A drag takes the user a good part of a second; the page is idle meanwhile.
    await new Promise((r) => setTimeout(r, dragMs));
    await painted();
    writes.length = 0;
    // The drop's script (the handler, the operation with its write, React's commit in the
    // microtasks after it), then the rendering of the frame that shows it.
    const t0 = performance.now();
    fire(target, "drop", data);
    await Promise.resolve();
    const script = performance.now() - t0;
    const rendering = await renderingOfNextFrame();
    fire(card, "dragend", data);
    if (!target.contains(container.querySelector(`[data-task="${card.getAttribute("data-task")}"]`))) throw new Error("the card did not move");
    await painted();
    await painted();
    if (i >= 0) {
      updates.push(script + rendering);
      scripts.push(script);
      renderings.push(rendering);
      mirrors.push(writes.reduce((a, b) => a + b, 0));
    }
  }
  unmount();
  container.remove();
  localStorage.clear();
  return { update: stats(updates), script: stats(scripts), rendering: stats(renderings), mirror: stats(mirrors), mirrorFailed: refused.any };
}

/** With `quick`, a small document and a run or two of each figure: only whether they still work. */
export async function runPlanFigures(quick = false): Promise<DocumentFigures[]> {
  const runs = (n: number) => (quick ? 1 : n);
  // A drag takes the user a good part of a second; the quick run does not wait for that.
  const dragMs = quick ? 20 : 400;
  const full = withTodayTasks(largeDocument(END, quick ? QUICK_SIZE : FULL_SIZE), END, quick ? 20 : 200);
  const docs: [string, AppState][] = [
    [`${full.tasks.length.toLocaleString("en")} tasks over three years`, full],
    ["one year (the tasks, logs and sessions of the last 365 days)", oneYear(full, END)],
  ];
  const out: DocumentFigures[] = [];
  for (const [label, doc] of docs) {
    const text = JSON.stringify(doc);
    const today = doc.tasks.filter((t) => t.planDate === dateKey(END)).length;
    out.push({
      label,
      megabytes: new Blob([text]).size / 1048576,
      tasks: doc.tasks.length,
      today,
      firstRender: { plan: await firstRender(doc, "plan", runs(15)), projects: await firstRender(doc, "projects", runs(10)) },
      drop: {
        "at once": await dropUpdates(doc, "at once", runs(20), dragMs),
        "when idle": await dropUpdates(doc, "when idle", runs(20), dragMs),
      },
    });
  }
  return out;
}

(window as unknown as { __planFigures: typeof runPlanFigures }).__planFigures = runPlanFigures;
