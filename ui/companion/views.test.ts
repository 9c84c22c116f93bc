import { describe, expect, it } from "vitest";
import { colorFilter, markBox, moodLook } from "../components/petLook";
import { createDefaultState, type AppState, type Sticky, type Task } from "../state/document";
import { cardDate, cardFooter, cardOpacity, cardTime, planSummary, readCardPos, readTab, tabLabels } from "./cardRules";
import { openDeskCard, seedDeskWindows, switchDeskPet, SEEDED_KEY } from "./deskWindows";
import { displayOrder, newestNotes, recentNotesWith, stickyLook, stickyRows, stickyTilt, taskFromSticky } from "./noteRules";
import { bubbleAlign, bubbleButtons, bubbleSide, clampPetPlace, defaultPetPlace, isMove, panelLines, petPlace, pressStartsDrag } from "./petRules";
import { freshRecord } from "./reminderRecord";
import { goalPercent, lastAndNext, readInterval, timeOrDash } from "./remindRules";

const at = (h: number, m = 0, s = 0) => new Date(2026, 2, 5, h, m, s).getTime();
const store = (data: Record<string, string>) => ({ getItem: (k: string) => data[k] ?? null, setItem: (k: string, v: string) => void (data[k] = v) });

describe("the pet figure", () => {
  it("maps moods to pictures and marks, unknown moods to the idle picture unmarked", () => {
    const cases: [string, string, string | null][] = [
      ["idle", "idle", null], ["happy", "happy", null], ["sleepy", "sleepy", null],
      ["thirsty", "wow", "drop"], ["tired", "sleepy", "zz"], ["wow", "wow", "bang"], ["grumpy", "idle", null], ["toString", "idle", null],
    ];
    for (const [mood, picture, mark] of cases) expect(moodLook(mood)).toEqual({ picture, mark });
  });

  it("filters the colours of the table and leaves any other colour unfiltered", () => {
    expect(colorFilter("mint")).toBeUndefined();
    expect(colorFilter("pink")).toBe("hue-rotate(-14deg) saturate(1.08)");
    expect(colorFilter("purple")).toBeUndefined();
  });

  it("sizes the marks from the figure, with a floor for small figures", () => {
    expect(markBox("drop", 100)).toEqual({ width: 19, height: 19, right: 8, top: 10 });
    expect(markBox("zz", 22).fontSize).toBe(8);
    expect(markBox("bang", 22).fontSize).toBe(10);
    expect(markBox("bang", 132).fontSize).toBeCloseTo(34.32);
  });
});

describe("the pet views", () => {
  it("offers the snooze on water and stand-up bubbles only", () => {
    expect(bubbleButtons("water")).toEqual({ main: "喝啦", snooze: true });
    expect(bubbleButtons("stand")).toEqual({ main: "起来了", snooze: true });
    expect(bubbleButtons("done")).toEqual({ main: "好", snooze: false });
    expect(bubbleButtons("hello")).toEqual({ main: "好", snooze: false });
  });

  it("aligns the bubble left below 220 px and right from 220 px, and opens it below a pet near the top", () => {
    expect(bubbleAlign(219)).toBe("left");
    expect(bubbleAlign(220)).toBe("right");
    expect(bubbleSide(602)).toBe("above");
    expect(bubbleSide(18)).toBe("below");
  });

  it("puts the pet in the bottom-right corner until it is moved, and never closer than 18 px to an edge", () => {
    expect(defaultPetPlace(1080, 700)).toEqual({ x: 978, y: 602 });
    expect(defaultPetPlace(60, 60)).toEqual({ x: 18, y: 18 });
    expect(petPlace({ x: 40, y: null }, 1080, 700)).toEqual({ x: 978, y: 602 });
    expect(petPlace({ x: 40, y: 50 }, 1080, 700)).toEqual({ x: 40, y: 50 });
    expect(clampPetPlace({ x: -30, y: 5000 }, 1080, 700)).toEqual({ x: 18, y: 604 });
    expect(clampPetPlace({ x: 2000, y: 0 }, 1080, 700)).toEqual({ x: 984, y: 18 });
  });

  it("stands in its corner above the footer and the banners' shelf, never on them", () => {
    // The dashboard's 48 px footer and a 130 px shelf of banners below the pet.
    expect(defaultPetPlace(1080, 700, 48)).toEqual({ x: 978, y: 554 });
    expect(petPlace({ x: null, y: null }, 1080, 700, 48 + 130)).toEqual({ x: 978, y: 424 });
  });

  it("keeps a moved pet near the edges it was put by when the window changes size, and inside it", () => {
    const put = { x: 960, y: 580, inWidth: 1080, inHeight: 700 };
    expect(petPlace(put, 1920, 1080)).toEqual({ x: 1800, y: 960 });
    expect(petPlace({ ...put, x: 60, y: 80 }, 1920, 1080)).toEqual({ x: 60, y: 80 });
    // Put in a big window, the pet comes back inside a small one.
    expect(petPlace({ x: 1800, y: 960, inWidth: 1920, inHeight: 1080 }, 1080, 700)).toEqual({ x: 960, y: 580 });
    expect(petPlace({ x: 1800, y: 960, inWidth: 1920, inHeight: 1080 }, 400, 300)).toEqual({ x: 280, y: 180 });
    expect(petPlace({ x: 1800, y: 960, inWidth: 1920, inHeight: 1080 }, 120, 100)).toEqual({ x: 18, y: 18 });
    // An older record without the window's size keeps its corner, clamped.
    expect(petPlace({ x: 1800, y: 960 }, 1080, 700)).toEqual({ x: 984, y: 604 });
  });

  it("counts a drag of 2 px or less as a click", () => {
    const from = { x: 100, y: 100 };
    expect(isMove(from, { x: 102, y: 98 })).toBe(false);
    expect(isMove(from, { x: 103, y: 100 })).toBe(true);
    expect(isMove(from, { x: 100, y: 97 })).toBe(true);
  });

  it("counts down to the next reminders, or to the end of the mute", () => {
    const r = { ...freshRecord(at(9)), lastStandAt: at(8, 30) };
    expect(panelLines(r, { waterEveryMin: 45, standEveryMin: 60 }, at(9, 10, 30))).toEqual(["喝水提醒：约 35 分钟后", "起身提醒：约 20 分钟后"]);
    expect(panelLines(r, { waterEveryMin: 45, standEveryMin: 30 }, at(9, 10))).toEqual(["喝水提醒：约 35 分钟后", "起身提醒：约 0 分钟后"]);
    expect(panelLines({ ...r, mutedUntil: at(10, 0, 30) }, { waterEveryMin: 45, standEveryMin: 60 }, at(9, 10))).toEqual(["已静音，51 分钟后恢复", ""]);
  });

  it("leaves presses on controls to the controls", () => {
    const el = (selector: string | null) => ({ closest: (s: string) => (selector && s.includes(selector) ? {} : null) }) as unknown as Element;
    expect(pressStartsDrag(0, el(null))).toBe(true);
    expect(pressStartsDrag(0, el("button"))).toBe(false);
    expect(pressStartsDrag(0, el("textarea"))).toBe(false);
    expect(pressStartsDrag(2, el(null))).toBe(false);
  });
});

describe("desktop pet on and off", () => {
  function fakes() {
    const calls: string[] = [];
    const h = { present: true, command: async (name: string) => void calls.push(name) as never };
    const ops = { updateSettings: (c: object) => void calls.push(`settings ${JSON.stringify(c)}`) };
    return { calls, h, ops };
  }

  it("seeds the first run: both on and shown; later runs show what is on", () => {
    const flags: Record<string, string> = {};
    const first = fakes();
    seedDeskWindows(first.h, first.ops, { deskPetEnabled: false, deskCardEnabled: false }, store(flags));
    expect(first.calls).toEqual(['settings {"deskPetEnabled":true,"deskCardEnabled":true}', "show_pet_window", "show_card_window"]);
    expect(flags[SEEDED_KEY]).toBe("1");
    const later = fakes();
    seedDeskWindows(later.h, later.ops, { deskPetEnabled: false, deskCardEnabled: true }, store(flags));
    expect(later.calls).toEqual(["show_card_window"]);
    const browser = fakes();
    seedDeskWindows({ ...browser.h, present: false }, browser.ops, { deskPetEnabled: true, deskCardEnabled: true }, store({}));
    expect(browser.calls).toEqual([]);
  });

  it("switching on turns the in-window pet's setting on too; switching off leaves it", () => {
    const on = fakes();
    switchDeskPet(true, on.h, on.ops);
    expect(on.calls).toEqual(['settings {"deskPetEnabled":true,"petEnabled":true}', "show_pet_window"]);
    const off = fakes();
    switchDeskPet(false, off.h, off.ops);
    expect(off.calls).toEqual(['settings {"deskPetEnabled":false}', "hide_pet_window"]);
  });

  it("opens the card window where it last stood, else beside the main window; the desktop program shows its own", () => {
    const opened: unknown[][] = [];
    const win = { screenX: 100, screenY: 50, location: { pathname: "/" }, open: (...a: unknown[]) => (opened.push(a), null) } as unknown as Window;
    const serve = fakes();
    openDeskCard({ ...serve.h, mode: "serve" }, win, store({}));
    openDeskCard({ ...serve.h, mode: "browser" }, win, store({ "hma.card.pos": '{"x":5,"y":6}' }));
    const features = (x: number, y: number) => `width=340,height=460,left=${x},top=${y},menubar=no,toolbar=no,location=no,status=no,resizable=yes`;
    expect(opened).toEqual([["/?widget=1", "hma-desk-card", features(160, 130)], ["/?widget=1", "hma-desk-card", features(5, 6)]]);
    const desktop = fakes();
    openDeskCard({ ...desktop.h, mode: "desktop" }, win, store({}));
    expect(desktop.calls).toEqual(["show_card_window"]);
    expect(opened).toHaveLength(2);
  });
});

const sticky = (id: string, pinned: boolean, updatedAt: number, color = "green"): Sticky =>
  ({ id, content: id, color, pinned, createdAt: 0, updatedAt }) as Sticky;

describe("sticky notes and jotted notes", () => {
  it("orders pinned first, then the most recently changed", () => {
    const list = [sticky("a", false, 5), sticky("b", true, 1), sticky("c", false, 9), sticky("d", true, 3)];
    expect(displayOrder(list).map((s) => s.id)).toEqual(["d", "b", "c", "a"]);
  });

  it("tilts every third note alike and sizes the text area by its length", () => {
    expect([0, 1, 2, 3, 4, 5, 6].map(stickyTilt)).toEqual([-0.6, 0.5, 0, -0.6, 0.5, 0, -0.6]);
    expect([0, 42, 43, 112, 500].map((n) => stickyRows("字".repeat(n)))).toEqual([3, 3, 4, 8, 8]);
  });

  it("treats an unknown colour as green", () => {
    expect(stickyLook("lemon").edge).toBe("#cfa245");
    expect(stickyLook("purple").key).toBe("green");
  });

  it("makes a task of the first line cut to 40 characters, or 新任务, with the whole text as note", () => {
    const long = "字".repeat(100);
    const cases: [string, string][] = [
      ["写周报\n周五前", "写周报"], ["\n第二行", "新任务"], ["   \n第二行", "新任务"], [long, "字".repeat(40)],
      ["😀".repeat(41), "😀".repeat(40)],
    ];
    for (const [content, title] of cases) expect(taskFromSticky(content)).toEqual({ title, note: content });
  });

  it("lists the five newest jotted notes", () => {
    const notes = Array.from({ length: 7 }, (_, i) => ({ id: `n${i}`, content: "x", taskId: null, createdAt: i }));
    expect(newestNotes(notes).map((n) => n.id)).toEqual(["n6", "n5", "n4", "n3", "n2"]);
  });

  it("lists an older note the search found after the five newest, and nothing twice", () => {
    const notes = Array.from({ length: 7 }, (_, i) => ({ id: `n${i}`, content: "x", taskId: null, createdAt: i }));
    const ids = (id: string | null) => recentNotesWith(notes, id).map((n) => n.id).join(" ");
    expect(ids("n0")).toBe("n6 n5 n4 n3 n2 n0");
    expect(ids("n4")).toBe("n6 n5 n4 n3 n2");
    expect(ids("gone")).toBe("n6 n5 n4 n3 n2");
    expect(ids(null)).toBe("n6 n5 n4 n3 n2");
  });
});

describe("the reminders view", () => {
  it("reads an interval as any finite number of at least 1, else keeps the previous one", () => {
    const cases: [string, number][] = [["30", 30], ["2.5", 2.5], ["1", 1], ["0.5", 45], ["", 45], ["-3", 45], ["abc", 45], ["1e400", 45]];
    for (const [typed, want] of cases) expect(readInterval(typed, 45)).toBe(want);
  });

  it("shows times as HH:MM or a dash, the goal share capped at 100 %", () => {
    expect(timeOrDash(at(9, 5))).toBe("09:05");
    expect(timeOrDash(null)).toBe("—");
    expect(timeOrDash(undefined)).toBe("—");
    expect(lastAndNext("上次喝水：", at(9, 5), at(9, 5), 45)).toBe("上次喝水：09:05 · 下次大约 09:50");
    // An ignored reminder moves the next one, not the last cup.
    expect(lastAndNext("上次喝水：", null, at(10, 0), 45)).toBe("上次喝水：— · 下次大约 10:45");
    expect([0, 4, 8, 12].map(goalPercent)).toEqual([0, 50, 100, 100]);
  });
});

describe("the desktop card", () => {
  const task = (id: string, status: Task["status"], planDate: string, spentMin = 0): Task =>
    ({ id, title: id, status, planDate, spentMin }) as Task;
  const withTasks = (tasks: Task[]): AppState => ({ ...createDefaultState(at(9)), tasks });

  it("draws at least 0.94 opaque, 0.97 without a setting", () => {
    const cases: [unknown, number][] = [[0.5, 0.94], [1, 1], [0.96, 0.96], [3, 1], [undefined, 0.97], [Number.NaN, 0.97]];
    for (const [setting, want] of cases) expect(cardOpacity(setting)).toBe(want);
  });

  it("writes the date with the weekday's character and marks a running timer", () => {
    expect(cardDate(at(9))).toBe("3 月 5 日 · 四");
    expect(cardDate(new Date(2026, 2, 8).getTime())).toBe("3 月 8 日 · 日");
    expect(cardTime(at(9, 7), true)).toBe("09:07 · 计时中");
    expect(cardTime(at(9, 7), false)).toBe("09:07");
  });

  it("shows 3/3 and praise when today's tasks are all done, and never another day's tasks", () => {
    const plan = planSummary(withTasks([task("a", "done", "2026-03-05", 30), task("b", "done", "2026-03-05", 45), task("c", "done", "2026-03-05"), task("x", "todo", "2026-03-06")]), "2026-03-05");
    expect(plan).toMatchObject({ done: 3, total: 3, percent: 100, spent: "1 小时 15 分", allDone: true });
    expect(plan.groups.map((g) => g.label)).toEqual(["已完成 3"]);
    expect(tabLabels(plan, 0)).toEqual({ plan: "今日计划 3/3", sticky: "便利签" });
    expect(cardFooter(plan)).toEqual({ mood: "happy", line: "全做完了，真厉害！早点收工" });
  });

  it("groups in the order doing, todo, postponed, done and leaves out empty groups", () => {
    const plan = planSummary(withTasks([task("a", "done", "2026-03-05"), task("b", "todo", "2026-03-05"), task("c", "doing", "2026-03-05"), task("d", "todo", "2026-03-05")]), "2026-03-05");
    expect(plan.groups.map((g) => [g.label, g.tasks.map((t) => t.id)])).toEqual([["进行中", ["c"]], ["待完成 2", ["b", "d"]], ["已完成 1", ["a"]]]);
    expect(plan.percent).toBe(25);
    expect(tabLabels(plan, 2)).toEqual({ plan: "今日计划 1/4", sticky: "便利签 2" });
  });

  it("without tasks: no count, no progress, an idle pet", () => {
    const plan = planSummary(withTasks([]), "2026-03-05");
    expect(plan).toMatchObject({ total: 0, percent: 0, allDone: false });
    expect(tabLabels(plan, 0).plan).toBe("今日计划");
    expect(cardFooter(plan)).toEqual({ mood: "idle", line: "慢慢来，做完了我会夸你" });
  });

  it("remembers the tab and reads a stored position only when both numbers are there", () => {
    expect(readTab(store({ "hma.card.tab": "sticky" }))).toBe("sticky");
    expect(readTab(store({ "hma.card.tab": "weird" }))).toBe("plan");
    expect(readCardPos(store({ "hma.card.pos": '{"x":10,"y":20}' }))).toEqual({ x: 10, y: 20 });
    expect(readCardPos(store({ "hma.card.pos": '{"x":10}' }))).toBeNull();
    expect(readCardPos(store({ "hma.card.pos": "{nope" }))).toBeNull();
  });
});
