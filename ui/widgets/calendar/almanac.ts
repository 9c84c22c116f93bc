/**
 * The Chinese calendar facts of a date, and the statutory holidays the calendar library knows,
 * both from lunar-typescript. Everything else in the calendar asks this file.
 */

import { HolidayUtil, Solar } from "lunar-typescript";

export interface AlmanacFacts {
  /** 冬月廿三, 闰二月初一. */
  lunarDate: string;
  /** The lunar month's name with 月 (冬月) and the day's name (廿三). */
  lunarMonth: string;
  lunarDay: string;
  /** 丙午 马年. */
  year: string;
  /** The solar term falling on the day, or null. */
  solarTerm: string | null;
  /** The first solar term after the day, with its date as MM-DD. */
  nextTerm: { name: string; date: string };
  /** Main lunar festivals first, then the main Gregorian ones. */
  festivals: string[];
  /** 宜 and 忌, the first six of each. */
  yi: string[];
  ji: string[];
  chong: string;
  sha: string;
  zhiXing: string;
  xiu: string;
  naYin: string;
}

const LIST_LENGTH = 6;

/** The library answers an empty 宜 or 忌 list with the one word "无"; the view words it itself. */
const activities = (list: string[]): string[] => list.filter((a) => a !== "无").slice(0, LIST_LENGTH);

function ymd(key: string): [number, number, number] {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(key);
  if (!m) throw new Error(`not a date key: ${key}`);
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}

/** The facts of a YYYY-MM-DD date, or null when the almanac cannot give them. */
export function almanacFacts(key: string): AlmanacFacts | null {
  try {
    const solar = Solar.fromYmd(...ymd(key));
    const lunar = solar.getLunar();
    const next = lunar.getNextJieQi(true);
    const lunarMonth = `${lunar.getMonthInChinese()}月`;
    const lunarDay = lunar.getDayInChinese();
    const facts: AlmanacFacts = {
      lunarDate: lunarMonth + lunarDay,
      lunarMonth,
      lunarDay,
      year: `${lunar.getYearInGanZhi()} ${lunar.getYearShengXiao()}年`,
      solarTerm: lunar.getJieQi() || null,
      nextTerm: { name: next.getName(), date: next.getSolar().toYmd().slice(5) },
      festivals: [...lunar.getFestivals(), ...solar.getFestivals()],
      yi: activities(lunar.getDayYi()),
      ji: activities(lunar.getDayJi()),
      chong: lunar.getDayChongDesc(),
      sha: lunar.getDaySha(),
      zhiXing: lunar.getZhiXing(),
      xiu: lunar.getXiu(),
      naYin: lunar.getDayNaYin(),
    };
    // A date far outside the library's range comes back with empty names rather than an error.
    return facts.lunarDay && facts.lunarMonth !== "月" ? facts : null;
  } catch {
    return null;
  }
}

export interface StatutoryDay {
  kind: "off" | "work";
  name: string;
}

/** Whether the library holds a holiday schedule for the year at all. */
export function statutoryYear(year: number): boolean {
  try {
    return HolidayUtil.getHolidays(year).length > 0;
  } catch {
    return false;
  }
}

/** The library's own entry for a date (days off and make-up working days), or null. */
export function statutoryDay(key: string): StatutoryDay | null {
  try {
    const h = HolidayUtil.getHoliday(key);
    return h ? { kind: h.isWork() ? "work" : "off", name: h.isWork() ? `${h.getName()}调休` : h.getName() } : null;
  } catch {
    return null;
  }
}
