/**
 * Makes each repeating task's occurrence when its day comes (the store's `repeatTasks`): at
 * load, at midnight (also while the window is hidden), and a moment after the tasks changed (a
 * pull may bring a series), once the changes have settled: the look goes over every task, which
 * no keystroke should wait for. The rule is idempotent, so a look that finds nothing changes
 * nothing. Making or changing a series makes its occurrence of today at once by itself.
 */

import { useEffect } from "react";
import { clock, onClockWork } from "../components/clock";
import { dateKey } from "../state/dates";
import type { Task } from "../state/document";
import type { Store } from "../state/store";

export const REPEAT_AFTER_CHANGE_MS = 1500;

export function useRepeatingTasks(store: Store, tasks: readonly Task[]): void {
  useEffect(() => {
    if (store.isReadOnly) return;
    store.ops.repeatTasks();
    let day = dateKey(clock.now());
    return onClockWork((now) => {
      const today = dateKey(now);
      if (today === day) return;
      day = today;
      store.ops.repeatTasks();
    });
  }, [store]);

  useEffect(() => {
    if (store.isReadOnly) return;
    const id = setTimeout(() => store.ops.repeatTasks(), REPEAT_AFTER_CHANGE_MS);
    return () => clearTimeout(id);
  }, [store, tasks]);
}
