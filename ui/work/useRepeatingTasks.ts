/**
 * Makes each repeating task's occurrence when its day comes (the store's `repeatTasks`): at
 * load, whenever the tasks change (a pull may bring a series), and at midnight, also while the
 * window is hidden. The rule is idempotent, so running it often costs a look and changes nothing.
 */

import { useEffect } from "react";
import { clock, onClockWork } from "../components/clock";
import { dateKey } from "../state/dates";
import type { Task } from "../state/document";
import type { Store } from "../state/store";

export function useRepeatingTasks(store: Store, tasks: readonly Task[]): void {
  useEffect(() => {
    if (!store.isReadOnly) store.ops.repeatTasks();
  }, [store, tasks]);

  useEffect(() => {
    if (store.isReadOnly) return;
    let day = dateKey(clock.now());
    return onClockWork((now) => {
      const today = dateKey(now);
      if (today === day) return;
      day = today;
      store.ops.repeatTasks();
    });
  }, [store]);
}
