/**
 * The clock for views. A component that shows time takes it from these hooks instead of a timer
 * of its own, and asks for no more than it shows: the unit it shows (the clock wakes only as
 * often as the finest unit shown), and it re-renders only when its value changes, never while
 * the window is hidden (see clock.ts).
 */

import { useSyncExternalStore } from "react";
import { dateKey } from "../state/dates";
import { clock, onClockDraw, type ClockUnit } from "./clock";

const subscribers: Record<ClockUnit, (onChange: () => void) => () => void> = {
  second: (onChange) => onClockDraw(onChange, "second"),
  minute: (onChange) => onClockDraw(onChange, "minute"),
};

/**
 * `select(now)` for the clock's time, re-rendering when its result changes; `unit` is the finest
 * the result can change by. The result is compared with Object.is, so return text or a number
 * ("12:00", a minute count), not an object.
 */
export function useClockValue<T>(select: (now: number) => T, unit: ClockUnit = "second"): T {
  // Rendered outside a window (tests, server markup): the present time.
  return useSyncExternalStore(subscribers[unit], () => select(clock.now()), () => select(Date.now()));
}

const identity = (now: number) => now;

/** The time, re-rendering every second: for a component whose text changes every second. */
export function useNow(): number {
  return useClockValue(identity);
}

/** Today's date key, re-rendering when the date changes. */
export function useToday(): string {
  return useClockValue(dateKey, "minute");
}

const never = () => 0;

/** The time every second while `live` (something runs and shows its time), else 0. */
export function useNowWhile(live: boolean): number {
  return useClockValue(live ? identity : never, live ? "second" : "minute");
}
