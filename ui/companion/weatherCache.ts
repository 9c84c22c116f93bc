/**
 * What the pet takes from the cached weather record (written by the weather views): the
 * temperature for its pill and the cold suffix of stand-up lines, and the code's emoji.
 */

import { codeEmoji } from "../state/weatherCodes";
import { readWeatherCache, type WeatherRecord } from "../state/weatherRecord";

export type CachedWeather = Pick<WeatherRecord, "temp" | "code">;

/** The cached current weather, or null when there is no usable record. */
export function readCachedWeather(storage: Pick<Storage, "getItem"> | null): CachedWeather | null {
  return readWeatherCache(storage);
}

/** The emoji of a weather code, as the weather views show it. */
export const weatherEmoji = codeEmoji;

/** What a pet's stand-up line adds on a cold day (−8° or colder), else nothing. */
export function coldSuffix(weather: CachedWeather | null): string {
  return weather && weather.temp <= -8 ? `（外面 ${weather.temp}°，起来也别只穿单衣）` : "";
}
