/**
 * The clock for views. A component that shows time takes it from these hooks instead of a timer
 * of its own, and asks for no more than it shows: it re-renders only when its value changes, and
 * never while the window is hidden (see clock.ts).
 */

import { useSyncExternalStore } from "react";
import { dateKey } from "../state/dates";
import { clock, onClockDraw } from "./clock";

const subscribe = (onChange: () => void) => onClockDraw(onChange);

/**
 * `select(now)` for the clock's time, re-rendering when its result changes. The result is
 * compared with Object.is, so return text or a number ("12:00", a minute count), not an object.
 */
export function useClockValue<T>(select: (now: number) => T): T {
  // Rendered outside a window (tests, server markup): the present time.
  return useSyncExternalStore(subscribe, () => select(clock.now()), () => select(Date.now()));
}

const identity = (now: number) => now;

/** The time, re-rendering every second: for a component whose text changes every second. */
export function useNow(): number {
  return useClockValue(identity);
}

/** Today's date key, re-rendering when the date changes. */
export function useToday(): string {
  return useClockValue(dateKey);
}

const never = () => 0;

/** The time every second while `live` (something runs and shows its time), else 0. */
export function useNowWhile(live: boolean): number {
  return useClockValue(live ? identity : never);
}
