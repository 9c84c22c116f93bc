/** The page's focus run and the hooks that follow it. */

import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { localStore } from "../localStore";
import type { FinishedRun } from "./focusTimer";
import { endIsFresh, FOCUS_KEY, FocusRunStore, nextEnd, settle, type FocusEnd, type FocusRun } from "./focusRun";

let shared: FocusRunStore | null = null;

/** One store per page, kept in step with the other windows through the storage notification. */
export function focusRunStore(): FocusRunStore {
  if (shared) return shared;
  const store = new FocusRunStore(localStore());
  shared = store;
  globalThis.addEventListener?.("storage", (e: StorageEvent) => {
    if (e.key === FOCUS_KEY || e.key === null) store.reload();
  });
  return store;
}

export function useFocusRun(store: FocusRunStore = focusRunStore()): FocusRun {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}

/**
 * The main window's watch over the run: one timer for the moment the run or the break ends (none
 * while nothing runs), and a look whenever the page is shown again. A finished run is handed to
 * `onFinish` once; every end to `onEnd`, with whether it is fresh enough to be announced.
 */
export function useFocusWatch({ onFinish, onEnd }: {
  onFinish: (run: FinishedRun) => void;
  onEnd: (end: FocusEnd, fresh: boolean) => void;
}, store: FocusRunStore = focusRunStore()): void {
  const run = useFocusRun(store);
  const latest = useRef({ onFinish, onEnd });
  latest.current = { onFinish, onEnd };
  const due = nextEnd(run);
  useEffect(() => {
    if (due === null) return;
    const look = () => {
      const now = Date.now();
      let result: ReturnType<typeof settle> | null = null;
      store.update((r) => {
        result = settle(r, now);
        return result.run;
      });
      const r = result as ReturnType<typeof settle> | null;
      if (r?.finished) latest.current.onFinish(r.finished);
      if (r?.ended) latest.current.onEnd(r.ended, endIsFresh(r.ended, now));
    };
    const id = setTimeout(look, Math.max(0, due - Date.now()));
    const onShown = () => {
      if (document.visibilityState !== "hidden" && Date.now() >= due) look();
    };
    document.addEventListener("visibilitychange", onShown);
    return () => {
      clearTimeout(id);
      document.removeEventListener("visibilitychange", onShown);
    };
  }, [due, store]);
}

/** Calls `say` with each fresh end that happens while the pet is shown (not those before it came). */
export function useFocusEndLine(say: (end: FocusEnd) => void, store: FocusRunStore = focusRunStore()): void {
  const run = useFocusRun(store);
  const [seen] = useState(() => ({ at: run.lastEnd?.at ?? null as number | null }));
  const latest = useRef(say);
  latest.current = say;
  useEffect(() => {
    const end = run.lastEnd;
    if (!end || end.at === seen.at) return;
    seen.at = end.at;
    if (endIsFresh(end, Date.now())) latest.current(end);
  }, [run.lastEnd, seen]);
}
