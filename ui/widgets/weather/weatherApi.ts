/**
 * The forecast and geocoding requests and how their answers become a weather record and a list
 * of places. Only the coordinates (or the search text) leave the machine.
 */

import type { WeatherDay, WeatherRecord } from "../../state/weatherRecord";

export const REQUEST_TIMEOUT_MS = 9000;

const CURRENT_FIELDS = "temperature_2m,relative_humidity_2m,apparent_temperature,weather_code,wind_speed_10m";
const DAILY_FIELDS = "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max,wind_speed_10m_max,sunrise,sunset";

export interface Place {
  name: string;
  lat: number;
  lon: number;
}

export interface FoundPlace extends Place {
  admin: string;
  country: string;
}

/** The forecast address; the query keys stay in this order. */
export function forecastUrl(base: string, lat: number, lon: number): string {
  return `${base}/v1/forecast?latitude=${lat}&longitude=${lon}&current=${CURRENT_FIELDS}&daily=${DAILY_FIELDS}&timezone=auto&forecast_days=7`;
}

export function geocodeUrl(base: string, name: string): string {
  return `${base}/v1/search?name=${encodeURIComponent(name)}&count=5&language=zh&format=json`;
}

/** An answer that is not what the service sends: the caller treats it like a network failure. */
export class UnreadableAnswer extends Error {
  constructor(what: string) {
    super(`unreadable answer: ${what}`);
    this.name = "UnreadableAnswer";
  }
}

type Raw = Record<string, unknown>;
const isObject = (v: unknown): v is Raw => typeof v === "object" && v !== null && !Array.isArray(v);

/** Nearest whole number, halves up (2.5 → 3, −2.5 → −2); a missing number is 0. */
export function roundHalfUp(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) ? Math.floor(v + 0.5) : 0;
}

const at = (list: unknown, i: number): unknown => (Array.isArray(list) ? list[i] : undefined);

/** HH:MM out of the answer's local date-time text ("2026-02-17T08:45"), or absent. */
function clockPart(v: unknown): string | undefined {
  const t = typeof v === "string" ? v.slice(11, 16) : "";
  return t || undefined;
}

/** An absent object counts as empty; one of another kind means the answer is not a forecast. */
function section(answer: Raw, key: string): Raw {
  const v = answer[key];
  if (v === undefined || v === null) return {};
  if (!isObject(v)) throw new UnreadableAnswer(`"${key}" is not an object`);
  return v;
}

function readDays(daily: Raw): WeatherDay[] {
  const times = daily.time;
  if (times === undefined || times === null) return [];
  if (!Array.isArray(times)) throw new UnreadableAnswer('"daily.time" is not a list');
  return times.map((time, i) => {
    const day: WeatherDay = {
      date: typeof time === "string" ? time : "",
      code: roundHalfUp(at(daily.weather_code, i)),
      high: roundHalfUp(at(daily.temperature_2m_max, i)),
      low: roundHalfUp(at(daily.temperature_2m_min, i)),
      wind: roundHalfUp(at(daily.wind_speed_10m_max, i)),
    };
    const pop = at(daily.precipitation_probability_max, i);
    if (typeof pop === "number" && Number.isFinite(pop)) day.pop = pop;
    const sunrise = clockPart(at(daily.sunrise, i));
    const sunset = clockPart(at(daily.sunset, i));
    if (sunrise) day.sunrise = sunrise;
    if (sunset) day.sunset = sunset;
    return day;
  });
}

/**
 * The record for a forecast answer. Missing numbers read 0; an answer that is not an object, has
 * `current` or `daily` of another kind, or has neither of them is unreadable.
 */
export function recordFromForecast(answer: unknown, place: { city: string; lat: number; lon: number }, now: number): WeatherRecord {
  if (!isObject(answer)) throw new UnreadableAnswer("not an object");
  if (!isObject(answer.current) && !isObject(answer.daily)) throw new UnreadableAnswer("no current weather and no days");
  const current = section(answer, "current");
  const days = readDays(section(answer, "daily"));
  return {
    city: place.city,
    lat: place.lat,
    lon: place.lon,
    temp: roundHalfUp(current.temperature_2m),
    feels: roundHalfUp(current.apparent_temperature),
    humidity: roundHalfUp(current.relative_humidity_2m),
    wind: roundHalfUp(current.wind_speed_10m),
    code: roundHalfUp(current.weather_code),
    high: days[0]?.high ?? 0,
    low: days[0]?.low ?? 0,
    days,
    updatedAt: now,
  };
}

/** The places of a geocoding answer; entries without a name or coordinates are left out. */
export function placesFromSearch(answer: unknown): FoundPlace[] {
  if (!isObject(answer)) throw new UnreadableAnswer("not an object");
  const results = answer.results;
  if (results === undefined || results === null) return [];
  if (!Array.isArray(results)) throw new UnreadableAnswer('"results" is not a list');
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
  return results
    .filter((r): r is Raw => isObject(r) && text(r.name) !== "" && finite(r.latitude) && finite(r.longitude))
    .map((r) => ({ name: text(r.name), admin: text(r.admin1), country: text(r.country), lat: r.latitude as number, lon: r.longitude as number }));
}

export type Fetch = (url: string, init: { signal: AbortSignal }) => Promise<Pick<Response, "ok" | "status" | "json">>;

/**
 * GETs a JSON answer, giving up after the time limit (body included). A non-success status, a
 * network error, the time limit and a body that is not JSON all reject.
 */
export async function getJson(url: string, fetchFn: Fetch = (u, i) => fetch(u, i), timeoutMs = REQUEST_TIMEOUT_MS): Promise<unknown> {
  const abort = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      const reason = new Error(`no answer within ${timeoutMs} ms`);
      abort.abort(reason);
      reject(reason);
    }, timeoutMs);
  });
  const request = (async () => {
    const res = await fetchFn(url, { signal: abort.signal });
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    return (await res.json()) as unknown;
  })();
  try {
    return await Promise.race([request, limit]);
  } finally {
    clearTimeout(timer);
    request.catch(() => {}); // a late failure after the limit has nobody to tell
  }
}
