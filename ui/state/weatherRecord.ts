/**
 * The weather record: the last forecast that arrived, cached in local storage under
 * "hma.weather.v1". The weather views write it; the pet and the reminders only read it.
 */

export const WEATHER_CACHE_KEY = "hma.weather.v1";

export interface WeatherDay {
  date: string;
  code: number;
  high: number;
  low: number;
  /** Chance of precipitation in percent; absent when the answer had none. */
  pop?: number;
  wind: number;
  /** HH:MM local time; absent when the answer had none. */
  sunrise?: string;
  sunset?: string;
}

export interface WeatherRecord {
  city: string;
  lat: number;
  lon: number;
  temp: number;
  feels: number;
  humidity: number;
  wind: number;
  code: number;
  high: number;
  low: number;
  days: WeatherDay[];
  /** When the answer arrived (epoch ms). */
  updatedAt: number;
}

type Raw = Record<string, unknown>;
type CacheStorage = Pick<Storage, "getItem">;
type WritableStorage = Pick<Storage, "setItem">;

const isObject = (v: unknown): v is Raw => typeof v === "object" && v !== null && !Array.isArray(v);
const num = (v: unknown, fallback = 0): number => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const text = (v: unknown): string => (typeof v === "string" ? v : "");

function readDay(raw: Raw): WeatherDay {
  const day: WeatherDay = { date: text(raw.date), code: num(raw.code), high: num(raw.high), low: num(raw.low), wind: num(raw.wind) };
  if (typeof raw.pop === "number" && Number.isFinite(raw.pop)) day.pop = raw.pop;
  if (text(raw.sunrise)) day.sunrise = text(raw.sunrise);
  if (text(raw.sunset)) day.sunset = text(raw.sunset);
  return day;
}

/**
 * The record stored as `value` (parsed JSON), or null. A record counts only when its `temp` is a
 * number and `days` a list; other fields that are missing or of the wrong kind read as 0 or "".
 */
export function weatherRecordFrom(value: unknown): WeatherRecord | null {
  if (!isObject(value) || typeof value.temp !== "number" || !Number.isFinite(value.temp) || !Array.isArray(value.days)) return null;
  return {
    city: text(value.city),
    lat: num(value.lat, Number.NaN),
    lon: num(value.lon, Number.NaN),
    temp: value.temp,
    feels: num(value.feels),
    humidity: num(value.humidity),
    wind: num(value.wind),
    code: num(value.code),
    high: num(value.high),
    low: num(value.low),
    days: value.days.filter(isObject).map(readDay),
    updatedAt: num(value.updatedAt),
  };
}

const localStore = (): (CacheStorage & WritableStorage) | null => {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
};

/** The cached record; an unreadable or missing cache reads as none. */
export function readWeatherCache(storage: CacheStorage | null = localStore()): WeatherRecord | null {
  try {
    const raw = storage?.getItem(WEATHER_CACHE_KEY);
    return raw ? weatherRecordFrom(JSON.parse(raw)) : null;
  } catch {
    return null;
  }
}

/** Replaces the cached record; a refused write (quota, storage off) is ignored. */
export function writeWeatherCache(record: WeatherRecord, storage: WritableStorage | null = localStore()): void {
  try {
    storage?.setItem(WEATHER_CACHE_KEY, JSON.stringify(record));
  } catch {
    // The views keep the record in memory; the cache only saves a request next time.
  }
}
