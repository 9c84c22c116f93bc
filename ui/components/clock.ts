/**
 * The UI's one shared clock. One timer per window ticks on every whole second; two kinds of
 * listener hear it:
 * - views (`onClockDraw`, the hooks of useClock.ts) redraw what shows the time. They hear
 *   nothing while the window is hidden and get one catch-up tick when it is
 *   shown again, so a hidden window does no rendering work;
 * - work (`onClockWork`: clock-in/out banners and the like) hears every tick, hidden or not.
 */

export type ClockListener = (now: number) => void;

/** What a clock needs of its surroundings; tests pass fakes. */
export interface ClockDeps {
  now: () => number;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (id: unknown) => void;
  hidden: () => boolean;
  /** Calls `listener` whenever the window is hidden or shown. */
  onVisibility: (listener: () => void) => void;
}

export class Clock {
  private current: number;
  private timer: unknown = null;
  private readonly draw = new Set<ClockListener>();
  private readonly work = new Set<ClockListener>();
  private paused: boolean;

  constructor(private readonly deps: ClockDeps) {
    this.current = deps.now();
    this.paused = deps.hidden();
    deps.onVisibility(() => {
      const paused = deps.hidden();
      if (paused === this.paused) return;
      this.paused = paused;
      if (!paused) this.tick();
    });
  }

  /** The time of the last tick (epoch ms): stable between ticks, as React's snapshots need;
   *  the present time while nothing listens. */
  now(): number {
    if (this.timer === null) this.current = this.deps.now();
    return this.current;
  }

  /** Views: called on every tick while the window is shown. Returns the unsubscribe. */
  onDraw(listener: ClockListener): () => void {
    return this.add(this.draw, listener);
  }

  /** Work that must not wait for the window: called on every tick. Returns the unsubscribe. */
  onWork(listener: ClockListener): () => void {
    return this.add(this.work, listener);
  }

  private add(set: Set<ClockListener>, listener: ClockListener): () => void {
    set.add(listener);
    this.arm();
    return () => {
      set.delete(listener);
      if (this.draw.size + this.work.size === 0) this.disarm();
    };
  }

  private arm() {
    if (this.timer !== null) return;
    // To the next whole second, so a shown "12:00:05" changes when the second does.
    const wait = 1000 - (this.deps.now() % 1000);
    this.timer = this.deps.setTimeout(() => {
      this.timer = null;
      this.tick();
      if (this.draw.size + this.work.size > 0) this.arm();
    }, wait);
  }

  private disarm() {
    if (this.timer === null) return;
    this.deps.clearTimeout(this.timer);
    this.timer = null;
  }

  private tick() {
    this.current = this.deps.now();
    for (const listener of [...this.work]) listener(this.current);
    if (this.paused) return;
    for (const listener of [...this.draw]) listener(this.current);
  }
}

/** This window's clock. */
export const clock = new Clock({
  now: () => Date.now(),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id as ReturnType<typeof setTimeout>),
  hidden: () => globalThis.document?.visibilityState === "hidden",
  onVisibility: (listener) => globalThis.document?.addEventListener("visibilitychange", listener),
});

/** Shorthands for this window's clock. */
export const onClockDraw = (listener: ClockListener) => clock.onDraw(listener);
export const onClockWork = (listener: ClockListener) => clock.onWork(listener);
