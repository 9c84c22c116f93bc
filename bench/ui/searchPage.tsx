/**
 * The search's figures in a real browser, on a year's document (6,666 tasks): the search rule
 * alone per keystroke, and a keystroke in the search panel until its results are in the page
 * and until the frame that shows them is painted.
 */

import { BENCH_NOW } from "./benchClock";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import type { AppState } from "../../ui/state/document";
import { loadInitials } from "../../ui/shell/search/pinyin";
import { searchState, searchWarmer } from "../../ui/shell/search/searchRules";
import { SearchPanel } from "../../ui/shell/search/SearchPanel";
import { dateKey } from "../../ui/state/dates";
import { FULL_SIZE, QUICK_SIZE, largeDocument, oneYear } from "./generate";

const END = new Date(BENCH_NOW);
const TODAY = dateKey(END);

export interface Sample { median: number; p95: number; max: number; runs: number }

function stats(times: number[]): Sample {
  const s = [...times].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], p95: s[Math.min(s.length - 1, Math.floor(s.length * 0.95))], max: s[s.length - 1], runs: s.length };
}

/** What a user types, one query per keystroke (an input method hands over a character or a word at a time). */
const TYPING: readonly string[][] = [
  ["核", "核对", "核对第", "核对第1", "核对第12", "核对第123"],
  ["跟", "跟进", "跟进 周五"],
  ["第", "第二", "第二步"],
  ["机", "机房", "机房巡检"],
  ["便", "便利", "便利签 3"],
  ["h", "hd", "hdd"],
  ["z", "zl", "zlg"],
  ["x", "xy"],
];

/** The year's document with a few hundred jotted notes beside its stickies. */
function yearDocument(quick: boolean): AppState {
  const year = oneYear(largeDocument(END, quick ? QUICK_SIZE : FULL_SIZE), END);
  const notes = Array.from({ length: quick ? 10 : 300 }, (_, i) => ({ id: `n_${i}`, content: `第${i}条随手记：周五前提醒小李交材料`, taskId: null, createdAt: END.getTime() - i * 3_600_000 }));
  return { ...year, notes };
}

const painted = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

/** Resolves once the results list says it shows `query`. */
function shown(list: Element, query: string): Promise<void> {
  return new Promise((resolve) => {
    if (list.getAttribute("data-query") === query) return resolve();
    const watch = new MutationObserver(() => {
      if (list.getAttribute("data-query") !== query) return;
      watch.disconnect();
      resolve();
    });
    watch.observe(list, { attributes: true, attributeFilter: ["data-query"] });
  });
}

const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;

export async function runSearchFigures(quick = false) {
  const doc = yearDocument(quick);
  const rounds = quick ? 1 : 7;
  const initials = await loadInitials();
  const queries = TYPING.flat();

  // The rule alone. The first pass meets every record for the first time (its texts are folded
  // and their initials read once); later passes find them cached, as every keystroke after the first does.
  const cold = new Map<string, number>();
  for (const q of queries) {
    const s = performance.now();
    searchState(doc, q, { today: TODAY, initials });
    cold.set(q, performance.now() - s);
  }
  const rule: number[] = [];
  for (let r = 0; r < rounds; r++) {
    for (const q of queries) {
      const s = performance.now();
      searchState(doc, q, { today: TODAY, initials });
      rule.push(performance.now() - s);
    }
  }

  // What the panel reads ahead when it opens (in slices of a few milliseconds), on records it has not met.
  const fresh = JSON.parse(JSON.stringify(doc)) as AppState;
  const w0 = performance.now();
  searchWarmer(fresh, initials).step(() => true);
  const readAhead = performance.now() - w0;
  const f0 = performance.now();
  searchState(fresh, queries[0], { today: TODAY, initials });
  const firstAfterReadAhead = performance.now() - f0;

  // The panel: a keystroke is an input event; then the results are committed, then painted.
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  flushSync(() => root.render(<SearchPanel state={doc} onOpen={() => {}} onClose={() => {}} />));
  const input = container.querySelector<HTMLInputElement>('[data-testid="search.input"]')!;
  const list = container.querySelector('[data-testid="search.results"]')!;
  // A second before the first keystroke, as a user takes after Ctrl+F: the pinyin library is
  // loaded and the panel has read the texts ahead (the figure above says how long that takes).
  await new Promise((r) => setTimeout(r, quick ? 100 : 1000));
  const toResults: number[] = [];
  const toFrame: number[] = [];
  for (let r = 0; r < rounds; r++) {
    for (const word of TYPING) {
      for (const q of ["", ...word]) {
        await painted();
        const s = performance.now();
        setValue.call(input, q);
        input.dispatchEvent(new Event("input", { bubbles: true }));
        await shown(list, q);
        if (q) toResults.push(performance.now() - s);
        await painted();
        if (q) toFrame.push(performance.now() - s);
      }
    }
  }
  root.unmount();
  container.remove();
  return {
    tasks: doc.tasks.length,
    logs: Object.keys(doc.logs).length,
    stickies: doc.stickies.length,
    notes: doc.notes.length,
    megabytes: new Blob([JSON.stringify(doc)]).size / 1048576,
    firstKeystroke: cold.get(queries[0])!,
    readAhead,
    firstAfterReadAhead,
    firstInitials: cold.get("hd")!,
    rule: stats(rule),
    toResults: stats(toResults),
    toFrame: stats(toFrame),
  };
}

(window as unknown as { __searchFigures: typeof runSearchFigures }).__searchFigures = runSearchFigures;
