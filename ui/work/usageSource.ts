/**
 * Today's slices: the host's usage slices from a `since` instant on, loaded at once and every
 * 20 seconds while the view that owns the source is shown and its window is not hidden. Without
 * the host the list stays empty.
 */

import type { TimeSlice } from "../state/document";
import { toTimeSlices } from "./activity";

export const USAGE_REFRESH_MS = 20_000;

export interface UsageHost {
  present: boolean;
  /** `usage_list`: the JSON text of the slices, or null when the call failed (already logged). */
  list(since: number): Promise<string | null>;
  /** `usage_clear` from `since` on. */
  clear(since: number): Promise<unknown>;
}

export interface UsageTimers {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
}

export class UsageSource {
  private current: TimeSlice[] = [];
  private timer: unknown = null;
  /** Bumped by every load, clear and stop: an answer that is not the newest one asked for is dropped. */
  private generation = 0;
  private stopped = false;
  private readonly listeners = new Set<() => void>();

  constructor(
    readonly since: number,
    private readonly host: UsageHost,
    private readonly log: Pick<Console, "warn"> = console,
    private readonly timers: UsageTimers = globalThis as unknown as UsageTimers,
  ) {}

  get slices(): TimeSlice[] {
    return this.current;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Loads now and every 20 seconds until `pause` or `stop`; after a pause, loads again. */
  start(): void {
    if (this.stopped || this.timer !== null || !this.host.present) return;
    void this.refresh();
    this.timer = this.timers.setInterval(() => void this.refresh(), USAGE_REFRESH_MS);
  }

  /** Stops loading (the window is hidden) and keeps the list; `start` goes on. */
  pause(): void {
    if (this.timer !== null) this.timers.clearInterval(this.timer);
    this.timer = null;
  }

  /** Drops the timer; answers still on their way are ignored. */
  stop(): void {
    this.stopped = true;
    this.generation++;
    if (this.timer !== null) this.timers.clearInterval(this.timer);
    this.timer = null;
    this.listeners.clear();
  }

  async refresh(): Promise<void> {
    if (this.stopped || !this.host.present) return;
    const mine = ++this.generation;
    let text: string | null;
    try {
      text = await this.host.list(this.since);
    } catch (e) {
      this.log.warn(`[usage] usage_list failed: ${e instanceof Error ? e.message : String(e)}`);
      return;
    }
    if (mine !== this.generation || text === null) return;
    const slices = typeof text === "string" ? toTimeSlices(text, this.since) : null;
    if (slices === null) {
      this.log.warn("[usage] usage_list answered something that is not a JSON array; keeping the last list");
      return;
    }
    this.set(slices);
  }

  /**
   * Drops the slices that end at or after `since` (the source's own `since` unless given) at
   * once and asks the host to forget the same stretch.
   */
  async clear(since: number = this.since): Promise<void> {
    if (this.stopped) return;
    this.generation++;
    this.set(this.current.filter((s) => s.end < since));
    if (!this.host.present) return;
    try {
      await this.host.clear(since);
    } catch (e) {
      this.log.warn(`[usage] usage_clear failed: ${e instanceof Error ? e.message : String(e)}`);
    }
  }

  private set(slices: TimeSlice[]): void {
    this.current = slices;
    for (const listener of this.listeners) listener();
  }
}
