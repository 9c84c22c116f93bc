/**
 * What the pet takes from the cached weather record (written by the weather views): the
 * temperature for its pill and the cold suffix of stand-up lines, and the code's emoji.
 */

import { readWeatherCache, type WeatherRecord } from "../state/weatherRecord";

export type CachedWeather = Pick<WeatherRecord, "temp" | "code">;

/** The cached current weather, or null when there is no usable record. */
export function readCachedWeather(storage: Pick<Storage, "getItem"> | null): CachedWeather | null {
  return readWeatherCache(storage);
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
