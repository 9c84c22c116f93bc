/**
 * The UI's one shared clock. One timer per window ticks on whole seconds, or on whole minutes
 * when nothing that listens shows seconds, and only while something listens; two kinds of
 * listener hear it, each asking for the unit it shows:
 * - views (`onClockDraw`, the hooks of useClock.ts) redraw what shows the time. They hear
 *   nothing while the window is hidden and get one catch-up tick when it is shown again, so a
 *   hidden window does no rendering work; while nobody is at the computer (presence.ts) a view
 *   that shows seconds is redrawn once a minute, and caught up at the next input;
 * - work (`onClockWork`: clock-in/out banners and the like) hears its unit, hidden or not.
 */

import { onPresenceChange, presenceState } from "./presence";

export type ClockListener = (now: number) => void;
/** What a listener shows: the time to the second, or to the minute. */
export type ClockUnit = "second" | "minute";

const UNIT_MS: Record<ClockUnit, number> = { second: 1000, minute: 60_000 };

/** What a clock needs of its surroundings; tests pass fakes. */
export interface ClockDeps {
  now: () => number;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (id: unknown) => void;
  hidden: () => boolean;
  /** Calls `listener` whenever the window is hidden or shown. */
  onVisibility: (listener: () => void) => void;
  /** Whether someone is at the computer (always, when not given). */
  present?: () => boolean;
  /** Calls `listener` whenever that changes. */
  onPresence?: (listener: () => void) => void;
}

interface Listening {
  listener: ClockListener;
  unit: ClockUnit;
}

export class Clock {
  private current: number;
  private timer: unknown = null;
  private armedUnit: ClockUnit | null = null;
  /** When the armed timer is due (epoch ms). */
  private due = 0;
  private readonly draw = new Set<Listening>();
  private readonly work = new Set<Listening>();
  private paused: boolean;
  private away: boolean;

  constructor(private readonly deps: ClockDeps) {
    this.current = deps.now();
    this.paused = deps.hidden();
    this.away = !(deps.present?.() ?? true);
    deps.onVisibility(() => {
      const paused = deps.hidden();
      if (paused === this.paused) return;
      this.paused = paused;
      this.rearm(!paused);
    });
    deps.onPresence?.(() => {
      const away = !(deps.present?.() ?? true);
      if (away === this.away) return;
      this.away = away;
      this.rearm(!away && !this.paused);
    });
  }

  /** The time of the last tick (epoch ms): stable between ticks, as React's snapshots need;
   *  the present time while nothing listens. */
  now(): number {
    if (this.timer === null) this.current = this.deps.now();
    return this.current;
  }

  /** Views: called on the ticks of `unit` while the window is shown. Returns the unsubscribe. */
  onDraw(listener: ClockListener, unit: ClockUnit = "second"): () => void {
    return this.add(this.draw, { listener, unit });
  }

  /** Work that must not wait for the window: called on the ticks of `unit`. Returns the unsubscribe. */
  onWork(listener: ClockListener, unit: ClockUnit = "second"): () => void {
    return this.add(this.work, { listener, unit });
  }

  private add(set: Set<Listening>, listening: Listening): () => void {
    set.add(listening);
    this.rearm(false);
    return () => {
      set.delete(listening);
      this.rearm(false);
    };
  }

  /** The finest unit anything hears now; null when nothing needs a tick. */
  private unit(): ClockUnit | null {
    const units = [...this.work].map((l) => l.unit);
    if (!this.paused) for (const l of this.draw) units.push(this.away ? "minute" : l.unit);
    if (units.length === 0) return null;
    return units.includes("second") ? "second" : "minute";
  }

  /** Arms for the finest unit needed now (after a catch-up tick when `catchUp`). */
  private rearm(catchUp: boolean) {
    // A timer already overdue (the computer slept, or its event is still queued) ticks before it
    // is replaced, so a change of unit does not push that tick to the next whole minute.
    if (catchUp || (this.timer !== null && this.deps.now() >= this.due)) this.tick();
    const unit = this.unit();
    if (unit === this.armedUnit && this.timer !== null) return;
    this.disarm();
    if (unit === null) return;
    this.armedUnit = unit;
    // To the next whole unit, so a shown "12:00:05" changes when the second does.
    const every = UNIT_MS[unit];
    const wait = every - (this.deps.now() % every);
    this.due = this.deps.now() + wait;
    this.timer = this.deps.setTimeout(() => {
      this.timer = null;
      this.armedUnit = null;
      this.tick();
      this.rearm(false);
    }, wait);
  }

  private disarm() {
    if (this.timer !== null) this.deps.clearTimeout(this.timer);
    this.timer = null;
    this.armedUnit = null;
  }

  private tick() {
    this.current = this.deps.now();
    for (const { listener } of [...this.work]) listener(this.current);
    if (this.paused) return;
    for (const { listener } of [...this.draw]) listener(this.current);
  }
}

/** This window's clock. */
export const clock = new Clock({
  now: () => Date.now(),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id as ReturnType<typeof setTimeout>),
  hidden: () => globalThis.document?.visibilityState === "hidden",
  onVisibility: (listener) => globalThis.document?.addEventListener("visibilitychange", listener),
  present: () => presenceState().present,
  onPresence: (listener) => onPresenceChange(listener),
});

/** Shorthands for this window's clock. */
export const onClockDraw = (listener: ClockListener, unit?: ClockUnit) => clock.onDraw(listener, unit);
export const onClockWork = (listener: ClockListener, unit?: ClockUnit) => clock.onWork(listener, unit);
