import { describe, expect, it } from "vitest";
import { INITIAL_FOCUS, focusDisplay, focusRecord, pause, pickLength, start, tick, type FocusState } from "./focusTimer";
import { MOOD_LEVELS, moodLine } from "./mood";
import { QUOTES, quoteOfDay } from "./quotes";

const T0 = new Date(2026, 2, 5, 10, 0).getTime();
const sec = (n: number) => T0 + n * 1000;

/** Ticks once a second from `from` to `to` (inclusive), as the card does, and collects what finished. */
function run(s: FocusState, from: number, to: number) {
  const finished = [];
  for (let t = from; t <= to; t++) {
    const r = tick(s, sec(t));
    s = r.state;
    if (r.finished) finished.push(r.finished);
  }
  return { state: s, finished };
}

describe("focus timer", () => {
  it("a 25-minute run finishes 1500 s after its start with durationMin 25 and offers another round", () => {
    const started = start(INITIAL_FOCUS, sec(0));
    const before = run(started, 1, 1499);
    expect(before.finished).toEqual([]);
    expect(focusDisplay(before.state, sec(1499))).toMatchObject({ clock: "00:00:01", minutesLeft: 1, button: "暂停" });
    const after = run(before.state, 1500, 1510);
    expect(after.finished).toEqual([{ durationMin: 25, startedAt: sec(0), endedAt: sec(1500) }]);
    expect(focusDisplay(after.state, sec(1510))).toMatchObject({ running: false, button: "再来一轮", clock: "00:00:00", done: 1 });
    // Another round fills the timer again.
    const again = start(after.state, sec(1600));
    expect(focusDisplay(again, sec(1600))).toMatchObject({ clock: "00:25:00", button: "暂停" });
  });

  it("pausing at 10:00 left keeps 10:00; the finished run records the resume as its start", () => {
    const paused = pause(run(start(INITIAL_FOCUS, sec(0)), 1, 900).state, sec(900));
    expect(focusDisplay(paused, sec(5000))).toMatchObject({ clock: "00:10:00", minutesLeft: 10, button: "开始", running: false });
    const resumed = start(paused, sec(5000));
    expect(run(resumed, 5001, 5599).finished).toEqual([]);
    expect(run(resumed, 5001, 5600).finished).toEqual([{ durationMin: 25, startedAt: sec(5000), endedAt: sec(5600) }]);
  });

  it("switching to 50 while running stops it at 50:00 without recording; 重置 refills the current length", () => {
    const running = run(start(INITIAL_FOCUS, sec(0)), 1, 300).state;
    expect(focusDisplay(running, sec(300)).clock).toBe("00:20:00");
    const switched = pickLength(50);
    const r = run(switched, 301, 4000);
    expect(r.finished).toEqual([]);
    expect(focusDisplay(r.state, sec(4000))).toMatchObject({ clock: "00:50:00", running: false, button: "开始", done: 0 });
    const half = run(start(switched, sec(0)), 1, 1500).state;
    expect(focusDisplay(half, sec(1500))).toMatchObject({ clock: "00:25:00", minutesLeft: 25, done: 0.5 });
    expect(focusDisplay(pickLength(half.length), sec(1500))).toMatchObject({ clock: "00:50:00", running: false });
  });

  it("follows the clock when the page's timer is held back (a window hidden for a while)", () => {
    const started = start(INITIAL_FOCUS, sec(0));
    expect(tick(started, sec(700)).finished).toBeNull();
    expect(focusDisplay(started, sec(700)).clock).toBe("00:13:20");
    expect(tick(started, sec(2000)).finished).toEqual({ durationMin: 25, startedAt: sec(0), endedAt: sec(2000) });
  });

  it("stores a finished run as a focus record of the task being timed", () => {
    expect(focusRecord({ durationMin: 50, startedAt: 1000, endedAt: 3001000 }, "t_1")).toEqual({
      id: "f_3001000", taskId: "t_1", durationMin: 50, startedAt: 1000, endedAt: 3001000, interruptions: 0,
    });
  });
});

describe("quote of the day", () => {
  it.each([
    ["1 January", new Date(2027, 0, 1, 8), 0],
    ["late on 1 January", new Date(2027, 0, 1, 23, 59), 0],
    ["2 January", new Date(2027, 0, 2), 1],
    ["1 March of a non-leap year (day 59)", new Date(2027, 2, 1, 12), 0],
    ["1 March of a leap year (day 60)", new Date(2028, 2, 1, 12), 1],
    ["31 December of a non-leap year (day 364)", new Date(2027, 11, 31), 364 % 59],
  ])("%s", (_name, date, index) => {
    expect(quoteOfDay(date)).toBe(QUOTES[index]);
  });

  it("holds the 59 lines, the first and the one with an author as listed", () => {
    expect(QUOTES).toHaveLength(59);
    expect(quoteOfDay(new Date(2026, 0, 1))).toEqual({ text: "把事做完，比做得完美重要。" });
    expect(QUOTES[2]).toEqual({ text: "先做完，再做好。", author: "工程师口头禅" });
    expect(QUOTES.filter((q) => q.author)).toHaveLength(1);
    expect(QUOTES[58].text).toBe("今天也值得被认真对待。");
  });
});

describe("mood", () => {
  it("names the chosen level, or asks for one", () => {
    expect(MOOD_LEVELS.map((m) => m.label)).toEqual(["累爆", "有点丧", "一般", "还行", "超顺"]);
    expect([moodLine(4), moodLine(null), moodLine(undefined), moodLine(9)]).toEqual(["还行", "点一个今天的感觉", "点一个今天的感觉", "点一个今天的感觉"]);
  });
});
