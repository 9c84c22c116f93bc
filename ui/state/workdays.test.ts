import { describe, expect, it } from "vitest";
import { isWorkingDay, nextWorkingDay, type DayStatus } from "./workdays";

describe("working days", () => {
  it.each([
    ["2026-03-06", "2026-03-09", "a Friday: the Monday"],
    ["2026-03-07", "2026-03-09", "a Saturday: the Monday"],
    ["2026-03-09", "2026-03-10", "a Monday: the Tuesday"],
    ["2026-04-30", "2026-05-06", "the eve of 劳动节 (5-1 to 5-5 off)"],
    ["2026-02-13", "2026-02-14", "the Friday before 春节: the Saturday worked (调休)"],
    ["2026-02-14", "2026-02-24", "the make-up Saturday: the first day after the break"],
    ["2026-09-30", "2026-10-08", "the eve of 国庆"],
    ["2026-10-09", "2026-10-10", "the Friday before the make-up Saturday"],
    ["2026-12-31", "2027-01-04", "across the year, into the projected 元旦 break"],
    ["2027-12-31", "2028-01-03", "into a year without a schedule: weekends only"],
  ])("after %s comes %s (%s)", (key, next) => {
    expect(nextWorkingDay(key)).toBe(next);
  });

  it.each([
    ["2026-02-14", true], ["2026-02-16", false], ["2026-03-07", false], ["2026-03-09", true], ["2028-01-26", true],
  ])("%s is worked: %s", (key, worked) => expect(isWorkingDay(key)).toBe(worked));

  it("asks the table it is given, and answers even where that table never works", () => {
    const offAll: (key: string) => DayStatus = () => ({ kind: "off", name: "假" });
    expect(nextWorkingDay("2025-09-30", (k) => (k >= "2025-10-01" && k <= "2025-10-08" ? { kind: "off", name: "国庆" } : null))).toBe("2025-10-09");
    expect(nextWorkingDay("2026-03-06", offAll)).toBe("2026-03-07");
  });
});
