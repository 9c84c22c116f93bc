/** Choosing the weather city: the preset cities and the place search with its outcomes. */

import { hostConfig } from "../../state/config";
import { geocodeUrl, getJson, placesFromSearch, type Fetch, type FoundPlace, type Place } from "./weatherApi";

export const PRESET_CITIES: readonly Place[] = [
  { name: "乌鲁木齐", lat: 43.80096, lon: 87.60046 },
  { name: "北京", lat: 39.9042, lon: 116.4074 },
  { name: "上海", lat: 31.2304, lon: 121.4737 },
  { name: "成都", lat: 30.5728, lon: 104.0668 },
  { name: "深圳", lat: 22.5431, lon: 114.0579 },
];

/** No place name runs this long; such a text is answered at once instead of being sent. */
export const MAX_QUERY_LENGTH = 100;

export const SEARCH_TEXTS = {
  placeholder: "输入城市，比如 乌鲁木齐 / 杭州",
  button: "查询",
  busy: "查…",
  none: "没找到这个地名，换个说法试试",
  failed: "网络没连上，先用下面的常用城市吧",
  footnote: "天气走 open-meteo，不需要账号，只传经纬度，不传你的身份信息。断网时用上次缓存。",
} as const;

export type SearchOutcome =
  | { kind: "skipped" }
  | { kind: "found"; places: FoundPlace[] }
  | { kind: "none" }
  | { kind: "failed" };

/** "name · admin country", leaving out the empty parts. */
export function placeLabel(p: FoundPlace): string {
  const where = [p.admin, p.country].filter((s) => s.trim() !== "").join(" ");
  return where ? `${p.name} · ${where}` : p.name;
}

export type Geocode = (name: string) => Promise<unknown>;

export const liveGeocode = (fetchFn?: Fetch): Geocode => (name) => getJson(geocodeUrl(hostConfig().geocodeBase, name), fetchFn);

/** Runs one search. A blank text sends nothing; an overlong one finds nothing without asking. */
export async function searchPlaces(text: string, geocode: Geocode): Promise<SearchOutcome> {
  const name = text.trim();
  if (!name) return { kind: "skipped" };
  if (name.length > MAX_QUERY_LENGTH) return { kind: "none" };
  try {
    const places = placesFromSearch(await geocode(name));
    return places.length ? { kind: "found", places } : { kind: "none" };
  } catch {
    return { kind: "failed" };
  }
}

/** The line shown after choosing a place. */
export const switchedTo = (name: string): string => `已切到 ${name}`;
