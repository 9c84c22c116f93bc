/** The main window's reminder banners: at most two, and the clock-in and clock-out rules. */

import type { AppState, Settings } from "../state/document";
import { dateKey, hourOfDay } from "../state/dates";

/** "focus": a focus run finished (offers the break); "rest": the break is over. */
export type BannerKind = "water" | "stand" | "in" | "out" | "due" | "focus" | "rest";
export const MAX_BANNERS = 2;

export interface Banner {
  id: string;
  kind: BannerKind;
  title: string;
  text: string;
}

export const BANNER_ACTION: Record<BannerKind, string> = { in: "现在打卡", out: "去收工", water: "喝啦", stand: "起来了", due: "去看看", focus: "休息 5 分钟", rest: "再来一轮" };

/** A water or stand-up banner replaces one of its kind; a clock or due banner is appended; two remain. */
export function addBanner(list: readonly Banner[], banner: Banner): Banner[] {
  const kept = banner.kind === "water" || banner.kind === "stand" ? list.filter((b) => b.kind !== banner.kind) : list;
  return [...kept, banner].slice(-MAX_BANNERS);
}

export function reminderBanner(kind: "water" | "stand", text: string, now: number): Banner {
  return { id: `${kind}-${now}`, kind, title: kind === "water" ? "该喝水了" : "起来动一动", text };
}

const inBanner = (s: Settings, key: string): Banner =>
  ({ id: `${key}-in`, kind: "in", title: "该打上班卡了", text: `已经过 ${s.workStartHour}:00 了，今天还没打卡。` });
const outBanner = (s: Settings, key: string): Banner =>
  ({ id: `${key}-out`, kind: "out", title: "到点该收工了", text: `过了 ${s.workEndHour}:00，今天的活儿告一段落吧。` });

/**
 * The clock banners due at `now` (not yet filtered by the ids already raised): clock-in from the
 * start hour for three hours at most and never from the end hour on; clock-out from the end hour
 * on, only after a clock-in. Neither looks at the mute or the desktop pet.
 */
export function clockBanners(state: AppState, now: number): Banner[] {
  const s = state.settings;
  const key = dateKey(now);
  const day = state.logs[key];
  const h = hourOfDay(now);
  const out: Banner[] = [];
  if (s.clockInRemind && !day?.clockIn && h >= s.workStartHour && h < Math.min(s.workEndHour, s.workStartHour + 3)) {
    out.push(inBanner(s, key));
  }
  if (s.clockOutRemind && day?.clockIn && !day.clockOut && h >= s.workEndHour) out.push(outBanner(s, key));
  return out;
}

/**
 * Whether a shown banner still says what is so at `now`. A clock banner belongs to its day and to
 * the hour and switch that raised it: it goes once that day is clocked in (or out), at midnight,
 * and when the hour or the switch changes. Water and stand-up banners stay until answered.
 */
export function bannerStands(banner: Banner, state: AppState, now: number): boolean {
  if (banner.kind !== "in" && banner.kind !== "out") return true;
  const s = state.settings;
  const key = dateKey(now);
  const day = state.logs[key];
  const same = (b: Banner) => b.id === banner.id && b.text === banner.text;
  if (banner.kind === "in") return s.clockInRemind && !day?.clockIn && same(inBanner(s, key));
  return s.clockOutRemind && !!day?.clockIn && !day.clockOut && same(outBanner(s, key));
}

/**
 * One tick of the clock banners: drops those that no longer stand and adds the ones due now that
 * were not raised before (`raised` remembers each by its id and text, so a banner raised for 18:00
 * comes at most once, and one for a changed end hour may come again). The same list when nothing
 * changed.
 */
export function tickClockBanners(list: Banner[], raised: Set<string>, state: AppState, now: number): Banner[] {
  const kept = list.filter((b) => bannerStands(b, state, now));
  const fresh = clockBanners(state, now).filter((b) => !raised.has(`${b.id}|${b.text}`));
  if (fresh.length === 0 && kept.length === list.length) return list;
  for (const b of fresh) raised.add(`${b.id}|${b.text}`);
  return fresh.reduce(addBanner, kept);
}
