/**
 * A small reader of the cached weather record "hma.weather.v1" (written by the weather views).
 * The pet only reads it: for its temperature pill and the cold suffix of stand-up lines.
 */

export const WEATHER_KEY = "hma.weather.v1";

export interface CachedWeather {
  temp: number;
  code: number;
}

/** The cached current weather, or null when there is no usable record. */
export function readCachedWeather(storage: Pick<Storage, "getItem"> | null): CachedWeather | null {
  try {
    const v: unknown = JSON.parse(storage?.getItem(WEATHER_KEY) ?? "null");
    if (typeof v !== "object" || v === null) return null;
    const r = v as { temp?: unknown; code?: unknown; days?: unknown };
    if (typeof r.temp !== "number" || !Number.isFinite(r.temp) || !Array.isArray(r.days)) return null;
    return { temp: r.temp, code: typeof r.code === "number" ? r.code : 0 };
  } catch {
    return null;
  }
}

const EMOJI: Record<number, string> = {
  0: "☀️", 1: "🌤️", 2: "⛅", 3: "☁️", 45: "🌫️", 48: "🌫️", 51: "🌦️", 53: "🌦️", 55: "🌦️",
  56: "🌧️", 57: "🌧️", 61: "🌧️", 63: "🌧️", 65: "🌧️", 66: "🌧️", 67: "🌧️", 71: "🌨️", 73: "🌨️",
  75: "❄️", 77: "🌨️", 80: "🌦️", 81: "🌦️", 82: "⛈️", 85: "🌨️", 86: "🌨️", 95: "⛈️", 96: "⛈️", 99: "⛈️",
};

export function weatherEmoji(code: number): string {
  return EMOJI[code] ?? "🌥️";
}

/** What a pet's stand-up line adds on a cold day (−8° or colder), else nothing. */
export function coldSuffix(weather: CachedWeather | null): string {
  return weather && weather.temp <= -8 ? `（外面 ${weather.temp}°，起来也别只穿单衣）` : "";
}
