/**
 * The weather source of one view: which record it shows and in what state its last load is.
 * Each view has its own source; all of them share the cached record.
 */

import { hostConfig } from "../../state/config";
import { readWeatherCache, writeWeatherCache, type WeatherRecord } from "../../state/weatherRecord";
import { forecastUrl, getJson, recordFromForecast, type Fetch } from "./weatherApi";

export type WeatherStatus = "idle" | "loading" | "ok" | "error";

export interface WeatherPlace {
  city: string;
  lat: number;
  lon: number;
}

export interface WeatherSnapshot {
  record: WeatherRecord | null;
  status: WeatherStatus;
}

export interface WeatherSourceDeps {
  /** The service's answer for the place, as parsed JSON. */
  fetchForecast: (place: WeatherPlace) => Promise<unknown>;
  readCache: () => WeatherRecord | null;
  writeCache: (record: WeatherRecord) => void;
  clock: () => number;
}

/** How long a cached record serves without a request, and how far its place may be off. */
export const CACHE_FRESH_MS = 1_200_000;
export const CACHE_NEAR_DEGREES = 0.05;

/** Whether the cached record may stand for `place` at `now` without asking the service. */
export function cacheServes(cache: WeatherRecord | null, place: WeatherPlace, now: number): cache is WeatherRecord {
  if (!cache) return false;
  const age = now - cache.updatedAt;
  return (
    Math.abs(cache.lat - place.lat) <= CACHE_NEAR_DEGREES &&
    Math.abs(cache.lon - place.lon) <= CACHE_NEAR_DEGREES &&
    age >= 0 && // a record from the future (the clock went back) is not trusted as fresh
    age < CACHE_FRESH_MS
  );
}

export class WeatherSource {
  private snap: WeatherSnapshot = { record: null, status: "idle" };
  private readonly listeners = new Set<() => void>();
  private place: WeatherPlace | null = null;
  /** Counts loads; an answer whose load is no longer the newest is dropped. */
  private loadSeq = 0;
  private attached = true;

  constructor(private readonly deps: WeatherSourceDeps) {}

  readonly getSnapshot = (): WeatherSnapshot => this.snap;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The view shows this place: loads without force when it is new. */
  show(place: WeatherPlace): Promise<void> {
    const same = this.place && this.place.city === place.city && this.place.lat === place.lat && this.place.lon === place.lon;
    this.place = { ...place };
    return same ? Promise.resolve() : this.load(false);
  }

  /** The refresh button: always asks the service. */
  refresh(): Promise<void> {
    return this.load(true);
  }

  /** The view is back (again); later answers count. */
  attach(): void {
    this.attached = true;
  }

  /** The view has gone: answers still on their way are dropped; showing it again loads again. */
  detach(): void {
    this.attached = false;
    this.place = null;
    this.loadSeq++;
  }

  private set(next: WeatherSnapshot): void {
    this.snap = next;
    for (const l of [...this.listeners]) l();
  }

  private async load(force: boolean): Promise<void> {
    const place = this.place;
    if (!place || !this.attached) return;
    const seq = ++this.loadSeq;
    const cache = this.deps.readCache();
    if (!force && cacheServes(cache, place, this.deps.clock())) {
      this.set({ record: cache, status: "ok" });
      return;
    }
    this.set({ record: this.snap.record, status: "loading" });
    try {
      const answer = await this.deps.fetchForecast(place);
      if (seq !== this.loadSeq) return;
      const record = recordFromForecast(answer, place, this.deps.clock());
      this.deps.writeCache(record);
      this.set({ record, status: "ok" });
    } catch {
      if (seq !== this.loadSeq) return;
      // Whatever was cached last, of any age and place; else what this view already shows.
      this.set({ record: this.deps.readCache() ?? this.snap.record, status: "error" });
    }
  }
}

/** The source's outside world in the running program: the configured service and local storage. */
export function liveWeatherDeps(fetchFn?: Fetch): WeatherSourceDeps {
  return {
    fetchForecast: (place) => getJson(forecastUrl(hostConfig().weatherBase, place.lat, place.lon), fetchFn),
    readCache: () => readWeatherCache(),
    writeCache: (record) => writeWeatherCache(record),
    clock: () => Date.now(),
  };
}
