import { describe, expect, it } from "vitest";
import {
  dailyPay, dayProgress, earnedThisWeek, earnedToday, hourlyRate, hoursMakeSense, ratePerSecond, statusLine, tickerBlank,
  tickerModel, workHours, type PaySettings,
} from "./earnings";

const PAY: PaySettings = { monthlySalary: 12000, workDaysPerMonth: 21.75, workStartHour: 9, workEndHour: 18 };
// 2026-03-04 is a Wednesday, 2026-03-08 a Sunday.
const at = (day: number, h: number, m = 0, s = 0) => new Date(2026, 2, day, h, m, s).getTime();
const two = (n: number) => n.toFixed(2);

describe("earnings", () => {
  it("spreads 12000 over 21.75 days of 9 to 18", () => {
    expect(two(dailyPay(PAY))).toBe("551.72");
    expect(two(hourlyRate(PAY))).toBe("61.30");
    expect(two(ratePerSecond(PAY))).toBe("0.02");
    expect(two(earnedToday(at(4, 13, 30), PAY))).toBe("275.86");
    expect(dayProgress(at(4, 13, 30), PAY)).toBe(0.5);
    expect(statusLine(at(4, 13, 30), PAY)).toBe("稳步进账中");
  });

  it.each([
    ["before the start", at(4, 7, 45), 0, 0, "还没开工，先来杯咖啡"],
    ["at the start", at(4, 9, 0), 0, 0, "还没开工，先来杯咖啡"],
    ["one minute in", at(4, 9, 1), 1, 1 / 540, "刚开工，慢慢来"],
    ["past 60 %", at(4, 15, 0), 360, 360 / 540, "过半啦，挺住"],
    ["past 90 %", at(4, 17, 30), 510, 510 / 540, "快赚满了，冲刺"],
    ["at the end", at(4, 18, 0), 540, 1, "今日工资到手，准点撤"],
    ["late at night", at(4, 23, 10), 540, 1, "今日工资到手，准点撤"],
  ])("%s", (_name, now, minutes, progress, line) => {
    expect(earnedToday(now, PAY)).toBeCloseTo((minutes / 60) * hourlyRate(PAY), 9);
    expect(dayProgress(now, PAY)).toBeCloseTo(progress, 9);
    expect(statusLine(now, PAY)).toBe(line);
  });

  it("advances once a minute: seconds are ignored", () => {
    expect(earnedToday(at(4, 13, 30, 59), PAY)).toBe(earnedToday(at(4, 13, 30, 0), PAY));
  });

  it.each([
    ["Monday", 2, 0],
    ["Wednesday", 4, 2],
    ["Saturday", 7, 5],
    ["Sunday", 8, 5],
  ])("on a %s the week holds the earlier weekdays' pay and today's amount", (_name, day, fullDays) => {
    const now = at(day, 13, 30);
    expect(earnedThisWeek(now, PAY)).toBeCloseTo(fullDays * dailyPay(PAY) + earnedToday(now, PAY), 9);
  });

  it("uses at least one working day a month", () => {
    expect(dailyPay({ ...PAY, workDaysPerMonth: 0.25 })).toBe(12000);
    expect(dailyPay({ ...PAY, workDaysPerMonth: 0 })).toBe(12000);
  });

  it.each([
    ["an end hour before the start", 9, 8],
    ["an end hour long before the start", 18, 9],
    ["equal start and end hours", 9, 9],
  ])("with %s the day has no hours, no hourly pay and nothing earned, never less", (_name, workStartHour, workEndHour) => {
    const odd = { ...PAY, workStartHour, workEndHour };
    expect([hoursMakeSense(odd), workHours(odd), hourlyRate(odd), ratePerSecond(odd)]).toEqual([false, 0, 0, 0]);
    for (const now of [at(4, 8), at(4, 9, 16), at(4, 12), at(4, 20)]) {
      expect([earnedToday(now, odd), dayProgress(now, odd)]).toEqual([0, 0]);
    }
    // Wednesday: the two earlier weekdays' pay, and nothing taken off for today.
    expect(earnedThisWeek(at(4, 20), odd)).toBeCloseTo(2 * dailyPay(odd), 9);
    // The ticker says the hours are wrong instead of "今日工资到手" over ¥0.
    expect(tickerModel(at(4, 9, 16), odd)).toBeNull();
    expect(tickerBlank(odd)).toBe("hours");
  });
});

describe("ticker", () => {
  it("shows nothing to count while no salary is set", () => {
    expect(tickerModel(at(4, 13, 30), { ...PAY, monthlySalary: 0 })).toBeNull();
    expect(tickerBlank({ ...PAY, monthlySalary: 0 })).toBe("salary");
    expect(tickerBlank(PAY)).toBeNull();
  });

  it("at 13:30 on a Wednesday", () => {
    expect(tickerModel(at(4, 13, 30, 20), PAY)).toEqual({
      rateLine: "今日已赚 · 每秒 +0.02",
      amount: { whole: "275", cents: "86" },
      status: "稳步进账中",
      progressText: "¥275 / ¥551",
      barPercent: 50,
      markerPercent: 50,
      marker: "leaf",
      tiles: [
        { label: "时薪", value: "¥61.30" },
        { label: "本周已赚", value: "¥1379.31" },
        { label: "距下班", value: "04:29:40" },
        { label: "进账速度", value: "¥0.02/秒" },
      ],
    });
  });

  it("before the start the bar keeps a stub; after the end the marker sparkles and the tile says 到点啦", () => {
    expect(tickerModel(at(4, 8), PAY)).toMatchObject({ barPercent: 2, markerPercent: 0, marker: "leaf" });
    const done = tickerModel(at(4, 18), PAY)!;
    expect(done).toMatchObject({ barPercent: 100, markerPercent: 96, marker: "sparkle", progressText: "¥551 / ¥551" });
    expect(done.tiles[2]).toEqual({ label: "下班", value: "到点啦" });
  });
});
