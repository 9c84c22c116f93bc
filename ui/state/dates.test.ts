import { describe, expect, it } from "vitest";
import {
  addDays, dateKey, formatClock, formatDayLabel, formatDuration, formatDurationZh, formatElapsed,
  hourOfDay, msUntilHour, parseDateKey, weekStart,
} from "./dates";

describe("duration formats", () => {
  it.each([
    [59.6, "1 小时"], [61, "1 小时 1 分"], [-5, "0 分钟"], [45, "45 分钟"], [120, "2 小时"], [125, "2 小时 5 分"], [0, "0 分钟"],
  ])("formatDuration(%s) = %s", (m, text) => expect(formatDuration(m)).toBe(text));

  it.each([
    [125, "2小时5分"], [0, "0分钟"], [40, "40分钟"], [120, "2小时"], [-3, "0分钟"], [59.5, "1小时"],
  ])("formatDurationZh(%s) = %s", (m, text) => expect(formatDurationZh(m)).toBe(text));

  it("formatElapsed floors seconds, clamps negatives and does not wrap hours", () => {
    expect(formatElapsed(3_599_999)).toBe("00:59:59");
    expect(formatElapsed(-1000)).toBe("00:00:00");
    expect(formatElapsed(25 * 3600_000 + 61_000)).toBe("25:01:01");
  });
});

describe("calendar functions", () => {
  it("dateKey pads month and day and parseDateKey gives local midnight", () => {
    expect(dateKey(new Date(2026, 2, 5, 23, 59))).toBe("2026-03-05");
    expect(parseDateKey("2026-03-05").getTime()).toBe(new Date(2026, 2, 5).getTime());
  });

  it("weekStart of a Sunday is the Monday six days before", () => {
    const sunday = new Date(2026, 2, 8, 15, 30);
    expect(sunday.getDay()).toBe(0);
    expect(weekStart(sunday).getTime()).toBe(new Date(2026, 2, 2).getTime());
    expect(weekStart(new Date(2026, 2, 2, 8)).getTime()).toBe(new Date(2026, 2, 2).getTime());
  });

  it("addDays keeps the local time across month ends", () => {
    const d = addDays(new Date(2026, 0, 31, 9, 15), 1);
    expect([d.getMonth(), d.getDate(), d.getHours(), d.getMinutes()]).toEqual([1, 1, 9, 15]);
    expect(dateKey(addDays(new Date(2026, 2, 1), -1))).toBe("2026-02-28");
  });

  it("hourOfDay ignores seconds; msUntilHour turns negative once past", () => {
    const t = new Date(2026, 2, 5, 17, 30, 45).getTime();
    expect(hourOfDay(t)).toBe(17.5);
    expect(msUntilHour(18, t)).toBe(29 * 60_000 + 15_000);
    expect(msUntilHour(17, t)).toBeLessThan(0);
    expect(msUntilHour(24, t)).toBe(new Date(2026, 2, 6).getTime() - t);
  });

  it("formatClock and formatDayLabel", () => {
    expect(formatClock(new Date(2026, 2, 5, 7, 4).getTime())).toBe("07:04");
    expect(formatDayLabel(new Date(2026, 2, 5))).toBe("3月5日 周四");
    expect(formatDayLabel(new Date(2026, 2, 8))).toBe("3月8日 周日");
    expect(formatDayLabel(new Date(2026, 2, 2))).toBe("3月2日 周一");
  });
});
