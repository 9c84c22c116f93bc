import { afterEach, describe, expect, it, vi } from "vitest";
import { createDefaultState, type AppState, type Settings } from "../state/document";
import { addBanner, bannerStands, clockBanners, reminderBanner, tickClockBanners, type Banner } from "./banners";
import { pickLine, LINES } from "./lines";
import {
  bannerSchedulerRuns, CHECK_EVERY_MS, clearPetOnDuty, mainWindowCheck, markPetOnDuty, PetDutyWatch, petOnDuty, petWindowCheck, nextReminderAt, reminderHours, runCheck,
} from "./reminderCheck";
import { acknowledge, mute, readRecord, REMINDER_KEY, snooze, updateRecord, writeRecord } from "./reminderRecord";
import { coldSuffix, readCachedWeather } from "./weatherCache";
import { hoursStatus, lastAndNext } from "./remindRules";

const at = (h: number, m = 0, s = 0, day = 5) => new Date(2026, 2, day, h, m, s).getTime();

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

const SETTINGS = createDefaultState(at(9)).settings;
const withSettings = (over: Partial<Settings>): Settings => ({ ...SETTINGS, ...over });

/** Runs a scheduler's checks every 20 s from `from` to `to`; returns when each reminder was voiced. */
function runScheduler(storage: ReturnType<typeof memoryStorage>, settings: Settings, from: number, to: number) {
  const voiced: { kind: string; at: number; text: string }[] = [];
  for (let t = from + CHECK_EVERY_MS; t <= to; t += CHECK_EVERY_MS) {
    const v = runCheck(storage, settings, t);
    if (v) voiced.push({ kind: v.kind, at: t, text: v.text });
  }
  return voiced;
}

describe("the due rule and one check", () => {
  it("voices the first water reminder at the first check at or after one interval from the first read", () => {
    const storage = memoryStorage();
    readRecord(storage, at(9));
    const voiced = runScheduler(storage, withSettings({ standRemindOn: false }), at(9), at(10, 40));
    expect(voiced.map((v) => v.at)).toEqual([at(9, 45), at(10, 30)]);
  });

  it("voices only water when water and stand-up are due at once; stand-up follows at a later check", () => {
    const storage = memoryStorage();
    readRecord(storage, at(9));
    const s = withSettings({ waterEveryMin: 60, standEveryMin: 60 });
    expect(runCheck(storage, s, at(10))?.kind).toBe("water");
    expect(runCheck(storage, s, at(10, 0, 20))?.kind).toBe("stand");
    expect(runCheck(storage, s, at(10, 0, 40))).toBeNull();
  });

  it("lets a second window that checks after the first find nothing due", () => {
    const storage = memoryStorage();
    readRecord(storage, at(9));
    expect(runCheck(storage, SETTINGS, at(9, 46))?.kind).toBe("water");
    expect(runCheck(storage, withSettings({ standRemindOn: false }), at(9, 46, 1))).toBeNull();
  });

  it("does nothing while blocked or while switched off, and the mute silences both reminders", () => {
    const storage = memoryStorage();
    readRecord(storage, at(9));
    expect(runCheck(storage, SETTINGS, at(11), true)).toBeNull();
    expect(runCheck(storage, withSettings({ waterRemindOn: false, standRemindOn: false }), at(11))).toBeNull();
    updateRecord(storage, at(11), (r) => mute(r, at(11)));
    expect(runCheck(storage, SETTINGS, at(11, 59, 59))).toBeNull();
    expect(runCheck(storage, SETTINGS, at(12))?.kind).toBe("water");
  });

  it("snoozing brings the reminder back ten minutes later even with a three-minute interval", () => {
    const storage = memoryStorage();
    readRecord(storage, at(9));
    const s = withSettings({ waterEveryMin: 3, standRemindOn: false });
    expect(runCheck(storage, s, at(9, 3))?.kind).toBe("water");
    updateRecord(storage, at(9, 3), (r) => snooze(r, "water", 3, at(9, 3)));
    const voiced = runScheduler(storage, s, at(9, 3), at(9, 14));
    expect(voiced[0].at).toBe(at(9, 13));
  });

  it("counts the cup about to be drunk in the water line, never 0", () => {
    const counting = LINES.water.indexOf("我给你数着呢，今天第 {n} 杯水？");
    const pick = () => (counting + 0.5) / LINES.water.length;
    const storage = memoryStorage();
    readRecord(storage, at(9));
    expect(runCheck(storage, SETTINGS, at(9, 45), false, pick)?.text).toBe("我给你数着呢，今天第 1 杯水？");
    updateRecord(storage, at(9, 50), (r) => acknowledge(acknowledge(r, "water", at(9, 50)), "water", at(9, 50)));
    expect(runCheck(storage, SETTINGS, at(10, 35), false, pick)?.text).toBe("我给你数着呢，今天第 3 杯水？");
    expect(pickLine("water", 0, pick).text).toBe("我给你数着呢，今天第 1 杯水？");
  });

  it("gives each kind its pool and mood; any other kind says hello", () => {
    const cases: [string, readonly string[], string][] = [
      ["water", LINES.water, "thirsty"], ["stand", LINES.stand, "tired"],
      ["done", LINES.done, "happy"], ["hello", LINES.hello, "happy"], ["other", LINES.hello, "happy"],
    ];
    for (const [kind, pool, mood] of cases) {
      for (const r of [0, 0.999]) {
        const line = pickLine(kind, 2, () => r);
        expect(pool.map((t) => t.replace("{n}", "2"))).toContain(line.text);
        expect(line.mood).toBe(mood);
      }
    }
  });
});

describe("the reminder record", () => {
  it("starts a new day with counts 0 and fresh times, keeping only the pet's place", () => {
    const storage = memoryStorage();
    writeRecord(storage, { day: "2026-03-04", lastWaterAt: 1, waterCount: 5, lastStandAt: 2, standCount: 3, lastDrankAt: 1, lastStoodAt: 2, mutedUntil: at(23, 0, 0, 6), x: 40, y: 300 });
    const first = readRecord(storage, at(8, 30));
    expect(first).toEqual({
      day: "2026-03-05", lastWaterAt: at(8, 30), waterCount: 0, lastStandAt: at(8, 30), standCount: 0,
      lastDrankAt: null, lastStoodAt: null, mutedUntil: 0, x: 40, y: 300,
    });
    expect(readRecord(storage, at(9, 10))).toEqual(first);
  });

  it("keeps when the user last drank apart from when a reminder was last shown", () => {
    const storage = memoryStorage();
    // A record of an older version has no such field: nobody has drunk yet as far as it knows.
    storage.data.set(REMINDER_KEY, JSON.stringify({ day: "2026-03-05", lastWaterAt: at(9), waterCount: 0 }));
    expect(readRecord(storage, at(9, 1))).toMatchObject({ lastDrankAt: null, lastStoodAt: null });
    updateRecord(storage, at(9, 10), (r) => acknowledge(r, "water", at(9, 10)));
    // The next reminder is voiced and ignored: it moves the reminder's time, not the cup's.
    expect(runCheck(storage, SETTINGS, at(9, 56))?.kind).toBe("water");
    expect(readRecord(storage, at(9, 57))).toMatchObject({ lastWaterAt: at(9, 56), lastDrankAt: at(9, 10), waterCount: 1 });
    updateRecord(storage, at(10, 5), (r) => acknowledge(r, "stand", at(10, 5)));
    expect(readRecord(storage, at(10, 6))).toMatchObject({ lastStandAt: at(10, 5), lastStoodAt: at(10, 5), standCount: 1 });
  });

  it("replaces a missing or unreadable record with a fresh one at once", () => {
    for (const stored of [undefined, "{oops", "[1,2]", "null"]) {
      const storage = memoryStorage(stored === undefined ? {} : { [REMINDER_KEY]: stored });
      const r = readRecord(storage, at(9));
      expect(r).toMatchObject({ day: "2026-03-05", lastWaterAt: at(9), waterCount: 0, x: null, y: null });
      expect(JSON.parse(storage.data.get(REMINDER_KEY)!)).toEqual(r);
    }
  });

  it("keeps working when storage refuses writes", () => {
    const refusing = { getItem: () => null, setItem: () => { throw new Error("quota"); } };
    expect(runCheck(refusing, SETTINGS, at(9))).toBeNull();
    expect(readRecord(null, at(9)).waterCount).toBe(0);
  });
});

describe("banners", () => {
  const dayWith = (clockIn: number | null, clockOut: number | null = null, over: Partial<Settings> = {}): AppState => {
    const s = createDefaultState(at(8));
    return { ...s, settings: { ...s.settings, ...over }, logs: { "2026-03-05": { ...s.logs["2026-03-05"], clockIn, clockOut } } };
  };
  const kinds = (state: AppState, now: number) => clockBanners(state, now).map((b) => b.kind);

  it("raises the clock-in banner only from the start hour, for at most three hours and before the end hour", () => {
    const narrow = dayWith(null, null, { workStartHour: 9, workEndHour: 10 });
    const cases: [number, string[]][] = [[at(8, 59, 59), []], [at(9), ["in"]], [at(9, 59, 59), ["in"]], [at(10), []]];
    for (const [now, want] of cases) expect(kinds(narrow, now)).toEqual(want);
    expect(kinds(dayWith(null), at(11, 59))).toEqual(["in"]);
    expect(kinds(dayWith(null), at(12))).toEqual([]);
    expect(kinds(dayWith(null, null, { clockInRemind: false }), at(9, 30))).toEqual([]);
    expect(clockBanners(dayWith(null), at(9, 5))[0]).toEqual({ id: "2026-03-05-in", kind: "in", title: "该打上班卡了", text: "已经过 9:00 了，今天还没打卡。" });
  });

  it("raises the clock-out banner from the end hour only after a clock-in and before a clock-out", () => {
    expect(kinds(dayWith(null), at(18, 30))).toEqual([]);
    expect(kinds(dayWith(at(9)), at(17, 59))).toEqual([]);
    expect(clockBanners(dayWith(at(9)), at(23, 59))).toEqual([{ id: "2026-03-05-out", kind: "out", title: "到点该收工了", text: "过了 18:00，今天的活儿告一段落吧。" }]);
    expect(kinds(dayWith(at(9), at(18, 5)), at(18, 30))).toEqual([]);
    expect(kinds({ ...dayWith(at(9)), logs: {} }, at(18, 30))).toEqual([]);
  });

  it("keeps the clock banners while muted: the mute is the record's, not theirs", () => {
    const storage = memoryStorage();
    updateRecord(storage, at(9), (r) => mute(r, at(9)));
    expect(runCheck(storage, SETTINGS, at(9, 50))).toBeNull();
    expect(kinds(dayWith(null), at(9, 50))).toEqual(["in"]);
  });

  describe("clock banners follow the day", () => {
    const next = (day: number) => (h: number, m = 0) => at(h, m, 0, day);
    const thu = next(5);
    const fri = next(6);
    const withLog = (state: AppState, key: string, changes: Record<string, unknown>): AppState =>
      ({ ...state, logs: { ...state.logs, [key]: { ...(state.logs[key] ?? state.logs["2026-03-05"]), date: key, ...changes } } });
    const texts = (list: readonly Banner[]) => list.map((b) => b.text);

    it("drops the clock-out banner once clocked out, and never carries it into the next day", () => {
      const raised = new Set<string>();
      let list = tickClockBanners([], raised, dayWith(thu(9)), thu(18, 0));
      expect(texts(list)).toEqual(["过了 18:00，今天的活儿告一段落吧。"]);
      expect(tickClockBanners(list, raised, dayWith(thu(9)), thu(18, 1))).toBe(list);
      expect(tickClockBanners(list, raised, dayWith(thu(9), thu(18, 5)), thu(18, 5))).toEqual([]);
      // Not clocked out: it stays through the evening and is gone the next morning.
      list = tickClockBanners([], new Set(), dayWith(thu(9)), thu(23, 59));
      expect(tickClockBanners(list, new Set(raised), dayWith(thu(9)), fri(8, 50))).toEqual([]);
      expect(bannerStands(list[0], dayWith(thu(9)), fri(8, 50))).toBe(false);
    });

    it("drops the clock-in banner once clocked in, and either banner when its switch goes off", () => {
      const raised = new Set<string>();
      const list = tickClockBanners([], raised, dayWith(null), thu(9, 5));
      expect(list.map((b) => b.kind)).toEqual(["in"]);
      expect(tickClockBanners(list, raised, dayWith(thu(9, 6)), thu(9, 6))).toEqual([]);
      expect(tickClockBanners(list, raised, dayWith(null, null, { clockInRemind: false }), thu(9, 6))).toEqual([]);
      const out = tickClockBanners([], new Set(), dayWith(thu(9)), thu(18));
      expect(tickClockBanners(out, new Set(["x"]), dayWith(thu(9), null, { clockOutRemind: false }), thu(18, 1))).toEqual([]);
    });

    it("drops a banner raised by an end hour that was changed since, and raises the new hour's once", () => {
      const raised = new Set<string>();
      const early = dayWith(thu(9), null, { workEndHour: 8 });
      const list = tickClockBanners([], raised, early, thu(9, 16));
      expect(texts(list)).toEqual(["过了 8:00，今天的活儿告一段落吧。"]);
      const fixed = withLog(early, "2026-03-05", {});
      const hours = { ...fixed, settings: { ...fixed.settings, workEndHour: 18 } };
      expect(tickClockBanners(list, raised, hours, thu(9, 17))).toEqual([]);
      const later = tickClockBanners([], raised, hours, thu(18));
      expect(texts(later)).toEqual(["过了 18:00，今天的活儿告一段落吧。"]);
      // Dismissed, it does not come back that day.
      expect(tickClockBanners([], raised, hours, thu(18, 30))).toEqual([]);
    });

    it("leaves water and stand-up banners alone", () => {
      const water = reminderBanner("water", "喝水", thu(10));
      expect(tickClockBanners([water], new Set(), dayWith(thu(9), thu(18)), fri(8, 30))).toEqual([water]);
    });
  });

  it("replaces a banner of the same reminder kind, appends clock banners and keeps the newest two", () => {
    const inB: Banner = { id: "d-in", kind: "in", title: "", text: "" };
    const outB: Banner = { id: "d-out", kind: "out", title: "", text: "" };
    const w1 = reminderBanner("water", "一", 1);
    const w2 = reminderBanner("water", "二", 2);
    const st = reminderBanner("stand", "三", 3);
    expect(addBanner(addBanner([], w1), w2)).toEqual([w2]);
    expect(addBanner([inB, w1], w2)).toEqual([inB, w2]);
    expect(addBanner([w1, st], inB)).toEqual([st, inB]);
    expect(addBanner([inB, outB], st)).toEqual([outB, st]);
    expect(w1.title).toBe("该喝水了");
    expect(st.title).toBe("起来动一动");
  });
});

describe("the weather cache", () => {
  it("adds the cold suffix from −8° down, and nothing without a usable record", () => {
    const rec = (temp: unknown, days: unknown = []) => memoryStorage({ "hma.weather.v1": JSON.stringify({ temp, code: 71, days }) });
    expect(coldSuffix(readCachedWeather(rec(-8)))).toBe("（外面 -8°，起来也别只穿单衣）");
    expect(coldSuffix(readCachedWeather(rec(-7)))).toBe("");
    expect(readCachedWeather(rec("-12"))).toBeNull();
    expect(readCachedWeather(rec(-12, null))).toBeNull();
    expect(readCachedWeather(memoryStorage({ "hma.weather.v1": "{bad" }))).toBeNull();
  });
});

describe("who voices water and stand-up reminders", () => {
  it("leaves them to the main window unless the desktop pet is in use and on duty", () => {
    const cases: [string, Partial<Settings>, boolean, boolean, boolean][] = [
      ["desktop pet shown and checking", { deskPetEnabled: true }, true, true, false],
      ["desktop pet put away with its own ×", { deskPetEnabled: true }, true, false, true],
      ["desktop pet switched off", { deskPetEnabled: false }, true, false, true],
      ["no host: no desktop pet at all", { deskPetEnabled: true }, false, true, true],
    ];
    for (const [name, over, hostPresent, onDuty, mainRuns] of cases) {
      expect(bannerSchedulerRuns(withSettings(over), hostPresent, onDuty), name).toBe(mainRuns);
    }
  });

  it("counts the pet on duty from its stamp until it is removed or two checks old", () => {
    const storage = memoryStorage();
    expect(petOnDuty(storage, at(10))).toBe(false);
    markPetOnDuty(storage, at(10));
    expect(petOnDuty(storage, at(10, 0, 40))).toBe(true);
    expect(petOnDuty(storage, at(10, 1))).toBe(false);
    markPetOnDuty(storage, at(10, 2));
    clearPetOnDuty(storage);
    expect(petOnDuty(storage, at(10, 2, 1))).toBe(false);
    storage.setItem("hma.pet.onDuty", "not a time");
    expect(petOnDuty(storage, at(10, 3))).toBe(false);
  });

  describe("after the machine slept", () => {
    afterEach(() => vi.useRealTimers());

    /**
     * Both windows' schedulers on fake timers: the main window checks at :00, :20, :40, the
     * pet window 7 s later. `sleep` stops every timer while the wall clock moves on, as a
     * closed lid does; on waking the checks run again in the order they were due.
     */
    function twoWindows(settings: Settings) {
      vi.useFakeTimers();
      vi.setSystemTime(at(9));
      const storage = memoryStorage();
      readRecord(storage, at(9));
      const duty = new PetDutyWatch();
      const voices: { by: "main" | "pet"; kind: string; at: number }[] = [];
      let petRuns = true;
      const main = () => {
        const v = mainWindowCheck(storage, settings, true, duty, Date.now());
        if (v) voices.push({ by: "main", kind: v.kind, at: Date.now() });
      };
      const pet = () => {
        if (!petRuns) return;
        const v = petWindowCheck(storage, settings, true, false, Date.now());
        if (v) voices.push({ by: "pet", kind: v.kind, at: Date.now() });
      };
      setInterval(main, CHECK_EVERY_MS);
      setTimeout(() => {
        pet();
        setInterval(pet, CHECK_EVERY_MS);
      }, CHECK_EVERY_MS + 7_000);
      const sleep = (ms: number) => {
        vi.setSystemTime(Date.now() + ms);
        // The overdue checks, in the order they were due, then the rest from the waking moment.
        vi.advanceTimersToNextTimer();
        vi.advanceTimersToNextTimer();
      };
      /** The pet window ends without a word: its last stamp stays behind. */
      const petGone = () => (petRuns = false);
      return { storage, voices, sleep, petGone };
    }

    it("leaves the reminder to the desktop pet, however long the lid was closed", () => {
      const s = withSettings({ deskPetEnabled: true, standRemindOn: false, waterEveryMin: 45 });
      // Falling asleep just after the pet's check wakes the main window first; just after the
      // main window's, the pet first.
      for (const [sleptMin, firstAfterWaking, asleepAt] of [[2, "main", 8_000], [30, "main", 8_000], [8 * 60, "main", 8_000], [30, "pet", 0]] as const) {
        const name = `asleep ${sleptMin} min, ${firstAfterWaking} first after waking`;
        const { voices, sleep } = twoWindows(s);
        vi.advanceTimersByTime(20 * 60_000 + asleepAt);
        sleep(sleptMin * 60_000);
        vi.advanceTimersByTime(10 * 60_000);
        expect(voices.filter((v) => v.by === "main"), name).toEqual([]);
        if (sleptMin >= 30) expect(voices[0], name).toMatchObject({ by: "pet", kind: "water" });
        vi.useRealTimers();
      }
    });

    it("takes the reminders over when the pet stops reporting without removing its stamp", () => {
      const s = withSettings({ deskPetEnabled: true, standRemindOn: false, waterEveryMin: 45 });
      const { storage, voices, petGone } = twoWindows(s);
      vi.advanceTimersByTime(20 * 60_000);
      petGone();
      vi.advanceTimersByTime(30 * 60_000);
      expect(storage.getItem("hma.pet.onDuty")).not.toBeNull();
      expect(voices).toEqual([{ by: "main", kind: "water", at: at(9, 45) }]);
    });

    it("counts a pet whose clock was set back as on duty while it keeps stamping", () => {
      const storage = memoryStorage();
      const duty = new PetDutyWatch();
      markPetOnDuty(storage, at(10));
      expect(duty.onDuty(storage, at(10, 0, 5))).toBe(true);
      // The clock goes back an hour: the pet's next stamp is "older" than the last.
      markPetOnDuty(storage, at(9, 0, 20));
      expect(duty.onDuty(storage, at(9, 0, 25))).toBe(true);
      clearPetOnDuty(storage);
      expect(duty.onDuty(storage, at(9, 0, 45))).toBe(false);
    });
  });

  it("lets the main window voice a reminder the put-away pet left", () => {
    const storage = memoryStorage();
    readRecord(storage, at(9));
    markPetOnDuty(storage, at(9, 30));
    clearPetOnDuty(storage); // the pet's × at 9:30
    const s = withSettings({ deskPetEnabled: true, standRemindOn: false });
    expect(bannerSchedulerRuns(s, true, petOnDuty(storage, at(9, 46)))).toBe(true);
    expect(runCheck(storage, s, at(9, 46))?.kind).toBe("water");
  });
});

describe("the hours reminders keep", () => {
  const on = (day: string, h: number, m = 0) => {
    const [y, mo, d] = day.split("-").map(Number);
    return new Date(y, mo - 1, d, h, m).getTime();
  };
  const WORK = withSettings({ remindWorkHoursOnly: true, workStartHour: 9, workEndHour: 18, quietHoursOn: false });
  const LUNCH = { ...WORK, quietHoursOn: true, quietFromHour: 12, quietToHour: 13 };
  const NIGHT = withSettings({ remindWorkHoursOnly: false, quietHoursOn: true, quietFromHour: 22, quietToHour: 7 });
  const SHIFT = { ...WORK, workStartHour: 22, workEndHour: 6 };
  const EVERY_HOUR = withSettings({ remindWorkHoursOnly: false, quietHoursOn: false });

  it.each([
    ["before work on a Thursday", WORK, on("2026-03-05", 8, 59), false, null],
    ["at the start of work", WORK, on("2026-03-05", 9), true, on("2026-03-05", 9)],
    ["the last minute of work", WORK, on("2026-03-05", 17, 59), true, on("2026-03-05", 9)],
    ["at the end hour", WORK, on("2026-03-05", 18), false, null],
    ["a Saturday", WORK, on("2026-03-07", 10), false, null],
    ["清明 on a Monday", WORK, on("2026-04-06", 10), false, null],
    ["a make-up Saturday", WORK, on("2026-02-28", 10), true, on("2026-02-28", 9)],
    ["a Saturday without the setting", EVERY_HOUR, on("2026-03-07", 23), true, -Infinity],
    ["inside 勿扰", LUNCH, on("2026-03-05", 12, 30), false, null],
    ["after 勿扰", LUNCH, on("2026-03-05", 13), true, on("2026-03-05", 13)],
    ["before 勿扰 the working day bounds", LUNCH, on("2026-03-05", 11), true, on("2026-03-05", 9)],
    ["勿扰 past midnight, late", NIGHT, on("2026-03-05", 23), false, null],
    ["勿扰 past midnight, early", NIGHT, on("2026-03-06", 6, 59), false, null],
    ["勿扰 past midnight, over", NIGHT, on("2026-03-06", 7), true, on("2026-03-06", 7)],
    ["勿扰 past midnight, the evening before", NIGHT, on("2026-03-06", 21), true, on("2026-03-06", 7)],
    ["a night shift begun on a Friday", SHIFT, on("2026-03-07", 3), true, on("2026-03-06", 22)],
    ["a night shift begun on a Saturday", SHIFT, on("2026-03-08", 3), false, null],
    ["勿扰 from and to the same hour is none", { ...WORK, quietHoursOn: true, quietFromHour: 12, quietToHour: 12 }, on("2026-03-05", 12), true, on("2026-03-05", 9)],
  ] as [string, Settings, number, boolean, number | null][])("%s", (_, settings, now, open, since) => {
    const hours = reminderHours(settings, now);
    expect(hours.open).toBe(open);
    if (open) expect(hours.since).toBe(since);
  });

  it("stays silent over a holiday weekend and begins one interval into the next working day", () => {
    const storage = memoryStorage();
    readRecord(storage, on("2026-04-03", 17));
    const voiced = runScheduler(storage, { ...WORK, standRemindOn: false }, on("2026-04-03", 17), on("2026-04-07", 11));
    expect(voiced.map((v) => new Date(v.at).toString())).toEqual(
      [on("2026-04-03", 17, 45), on("2026-04-07", 9, 45), on("2026-04-07", 10, 30)].map((t) => new Date(t).toString()),
    );
  });

  it("keeps quiet through 勿扰 and comes one interval after it ends", () => {
    const storage = memoryStorage();
    readRecord(storage, on("2026-03-05", 9));
    const voiced = runScheduler(storage, { ...LUNCH, standRemindOn: false }, on("2026-03-05", 9), on("2026-03-05", 19));
    expect(voiced.map((v) => v.at)).toEqual([[9, 45], [10, 30], [11, 15], [13, 45], [14, 30], [15, 15], [16, 0], [16, 45], [17, 30]].map(([h, m]) => on("2026-03-05", h, m)));
  });

  it("a snooze inside the working day still comes ten minutes later", () => {
    const storage = memoryStorage();
    readRecord(storage, on("2026-03-05", 8));
    const s = { ...WORK, standRemindOn: false };
    updateRecord(storage, on("2026-03-05", 9, 5), (r) => snooze(r, "water", s.waterEveryMin, on("2026-03-05", 9, 5)));
    expect(runCheck(storage, s, on("2026-03-05", 9, 14))).toBeNull();
    expect(runCheck(storage, s, on("2026-03-05", 9, 15))?.kind).toBe("water");
  });

  it.each([
    ["one interval on", LUNCH, on("2026-03-05", 9), 45, on("2026-03-05", 9, 10), on("2026-03-05", 9, 45)],
    ["due in 勿扰: one interval after it", LUNCH, on("2026-03-05", 11, 30), 45, on("2026-03-05", 11, 40), on("2026-03-05", 13, 45)],
    ["due after 勿扰 ends: then", LUNCH, on("2026-03-05", 11, 30), 120, on("2026-03-05", 11, 40), on("2026-03-05", 13, 30)],
    ["asked inside 勿扰", LUNCH, on("2026-03-05", 11, 30), 45, on("2026-03-05", 12, 20), on("2026-03-05", 13, 45)],
    ["over the 清明 weekend", WORK, on("2026-04-03", 17, 30), 45, on("2026-04-03", 17, 40), on("2026-04-07", 9, 45)],
    ["overdue: now", WORK, on("2026-03-05", 9), 45, on("2026-03-05", 10), on("2026-03-05", 10)],
    ["at every hour", EVERY_HOUR, on("2026-03-07", 22), 45, on("2026-03-07", 22, 10), on("2026-03-07", 22, 45)],
  ] as [string, Settings, number, number, number, number][])("the next reminder: %s", (_, settings, last, every, now, next) => {
    expect(new Date(nextReminderAt(last, every, settings, now)!).toString()).toBe(new Date(next).toString());
  });

  it("the footer names the day of a next reminder that is not today", () => {
    expect(lastAndNext("上次喝水：", null, on("2026-03-05", 17, 30), 45, WORK, on("2026-03-05", 17, 40))).toBe("上次喝水：— · 下次大约 明天 09:45");
    expect(lastAndNext("上次喝水：", null, on("2026-04-03", 17, 30), 45, WORK, on("2026-04-03", 17, 40))).toBe("上次喝水：— · 下次大约 4月7日 09:45");
    expect(lastAndNext("上次喝水：", null, on("2026-03-05", 11, 30), 45, LUNCH, on("2026-03-05", 11, 40))).toBe("上次喝水：— · 下次大约 13:45");
  });

  it("a document from before the setting reminds on a Sunday night as it always did", () => {
    const storage = memoryStorage();
    readRecord(storage, on("2026-03-08", 21));
    expect(runCheck(storage, EVERY_HOUR, on("2026-03-08", 21, 45))?.kind).toBe("water");
    const fresh = memoryStorage();
    readRecord(fresh, on("2026-03-08", 21));
    expect(runCheck(fresh, WORK, on("2026-03-08", 21, 45))).toBeNull();
  });
});

describe("the reminders view's hours line", () => {
  const s = withSettings({ remindWorkHoursOnly: true, quietHoursOn: true, quietFromHour: 12, quietToHour: 13 });
  it.each([
    [at(8), "现在不在上班时间，喝水和起身提醒歇着"],
    [at(12, 30), "勿扰中，13:00 以后再提醒"],
    [at(10), "现在会按间隔提醒"],
    [at(10, 0, 0, 7), "现在不在上班时间，喝水和起身提醒歇着"],
  ])("at %s", (now, text) => expect(hoursStatus(s, now)).toBe(text));
});
