import { describe, expect, it } from "vitest";
import type { TimeSlice } from "../../state/document";
import { asRepeatRule, occursOn, type RepeatRule } from "../../state/repeat";
import { correctPiece, cutSlice } from "../../state/sliceEdits";
import { tableStretches } from "../../state/workdays";
import { doc, project, task } from "../testTasks";
import { BOM } from "./csv";
import { calendarIcs, tasksCsv, timeEntriesCsv } from "./exportFiles";

const at = (day: number, h: number, m = 0) => new Date(2026, 2, day, h, m).getTime();
const slice = (id: string, day: number, h: number, minutes: number, fields: Partial<TimeSlice> = {}): TimeSlice =>
  ({ id, start: at(day, h), end: at(day, h) + minutes * 60_000, app: "Code", title: "main.ts", category: "coding", taskId: null, ...fields });

/** The lines of a CSV file without its byte-order mark (the fixtures quote no line break). */
const csvLines = (text: string) => {
  expect(text.startsWith(BOM)).toBe(true);
  return text.slice(1).split("\r\n").slice(0, -1);
};

describe("time records as CSV", () => {
  const s1 = slice("s1", 10, 11, 40);
  const cut = cutSlice(undefined, s1, at(10, 11, 20))!;
  const edits = { s1: correctPiece(correctPiece(cut, s1, 0, { taskId: "a" }), s1, 1, { deleted: true }) };
  const state = doc({
    projects: [project("p1", [], { name: "官网" })],
    tasks: [
      task("a", { title: "改首页", projectId: "p1", entries: [
        { id: "e1", start: at(10, 9), end: at(10, 10), source: "timer" },
        { id: "e2", start: at(10, 14), end: at(10, 14, 30), source: "manual" },
        { id: "e3", start: at(12, 9), end: at(12, 10), source: "timer" },
      ] }),
    ],
    slices: [s1, slice("s2", 12, 11, 10)],
    logs: { "2026-03-10": { date: "2026-03-10", autoSummary: "", finalSummary: "", overtimeMin: 0, moodNote: "", sliceEdits: edits } },
  });
  const sampled = { key: "2026-03-11", slices: [slice("u1", 11, 9, 10, { app: "cmd", title: "=cmd|' /C calc'!A0", category: "chat" })] };

  it("lists sessions and corrected slices of the range, by start, with deleted pieces left out", () => {
    const file = timeEntriesCsv(state, { from: "2026-03-10", to: "2026-03-11" }, sampled);
    expect(file.name).toBe("禾苗助手时间记录-2026-03-10至2026-03-11.csv");
    expect(csvLines(file.content)).toEqual([
      "日期,开始,结束,时长（分钟）,来源,任务,项目,类别,程序,窗口标题",
      "2026-03-10,2026-03-10 09:00,2026-03-10 10:00,60,计时,改首页,官网,,,",
      "2026-03-10,2026-03-10 11:00,2026-03-10 11:20,20,采集,改首页,官网,编码,Code,main.ts",
      "2026-03-10,2026-03-10 14:00,2026-03-10 14:30,30,补记,改首页,官网,,,",
      "2026-03-11,2026-03-11 09:00,2026-03-11 09:10,10,采集,,,沟通,cmd,'=cmd|' /C calc'!A0",
    ]);
  });

  it("a day's name for a one-day range, and only a header for an empty one", () => {
    const file = timeEntriesCsv(state, { from: "2026-03-01", to: "2026-03-01" });
    expect(file.name).toBe("禾苗助手时间记录-2026-03-01.csv");
    expect(csvLines(file.content)).toHaveLength(1);
  });
});

describe("tasks as CSV", () => {
  it("the tasks planned in the range, series left out, text guarded and quoted", () => {
    const state = doc({
      projects: [project("p1", [], { name: "官网" })],
      groups: [{ id: "g1", name: "宣传工作", color: "#6ea6bf", order: 0 }],
      tasks: [
        task("b", { title: "=危险 #周报", planDate: "2026-03-11", priority: 1, createdAt: 2 }),
        task("a", { title: "写周报, 发群里", planDate: "2026-03-10", projectId: "p1", groupId: "g1", status: "done", doneAt: at(10, 17, 5), spentMin: 42.25, estimateMin: 60, note: '要"简短"', due: { date: "2026-03-10", time: "18:00" } }),
        task("c", { title: "以后", planDate: "2026-03-20" }),
        task("s", { title: "站会", planDate: "", repeat: asRepeatRule({ kind: "workdays", start: "2026-03-01" }) }),
      ],
    });
    const file = tasksCsv(state, { from: "2026-03-10", to: "2026-03-16" });
    expect(file.name).toBe("禾苗助手任务-2026-03-10至2026-03-16.csv");
    expect(csvLines(file.content)).toEqual([
      "计划日期,任务,状态,优先级,项目,分类,标签,预计（分钟）,已用（分钟）,截止,完成时间,顺延次数,备注",
      '2026-03-10,"写周报, 发群里",已完成,中,官网,宣传工作,,60,42.3,2026-03-10 18:00,2026-03-10 17:05,0,"要""简短"""',
      "2026-03-11,'=危险 #周报,待完成,高,,,周报,,0,,,0,",
    ]);
  });
});

// A reader of the file as a calendar program reads it: lines unfolded, properties split, text unescaped.
interface Prop {
  params: string;
  value: string;
}
type Component = Map<string, Prop[]>;

function parseIcs(text: string): { calendar: Component; events: Component[] } {
  expect(text.charCodeAt(0)).not.toBe(0xfeff);
  const lines = text.split("\r\n");
  expect(lines.pop()).toBe("");
  const unfolded: string[] = [];
  for (const l of lines) {
    expect(new TextEncoder().encode(l).length).toBeLessThanOrEqual(75);
    if (l.startsWith(" ")) unfolded[unfolded.length - 1] += l.slice(1);
    else unfolded.push(l);
  }
  const calendar: Component = new Map();
  const events: Component[] = [];
  let current = calendar;
  for (const line of unfolded) {
    const colon = line.indexOf(":");
    const [name, ...params] = line.slice(0, colon).split(";");
    const value = line.slice(colon + 1);
    if (name === "BEGIN" && value === "VEVENT") events.push((current = new Map()));
    else if (name === "END" && value === "VEVENT") current = calendar;
    else if (name !== "BEGIN" && name !== "END") current.set(name, [...(current.get(name) ?? []), { params: params.join(";"), value }]);
  }
  return { calendar, events };
}

const unescape = (v: string) => v.replace(/\\([\\;,nN])/g, (_, c: string) => (c === "n" || c === "N" ? "\n" : c));
const one = (e: Component, name: string) => e.get(name)?.[0]?.value;
const dayOf = (v: string) => `${v.slice(0, 4)}-${v.slice(4, 6)}-${v.slice(6, 8)}`;

/** The days an event stands on in 2026 and 2027, by the RRULE parts this export writes. */
function expand(e: Component): Set<string> {
  const start = dayOf(one(e, "DTSTART")!);
  const rule = new Map(one(e, "RRULE")!.split(";").map((p) => p.split("=") as [string, string]));
  const days = new Set<string>();
  const utc = (key: string) => Date.UTC(+key.slice(0, 4), +key.slice(5, 7) - 1, +key.slice(8, 10));
  const key = (t: number) => new Date(t).toISOString().slice(0, 10);
  const BYDAY = ["SU", "MO", "TU", "WE", "TH", "FR", "SA"];
  for (let t = utc("2026-01-01"); t <= utc("2027-12-31"); t += 86_400_000) {
    const k = key(t);
    if (k < start) continue;
    const d = new Date(t);
    if (rule.get("FREQ") === "DAILY" && ((t - utc(start)) / 86_400_000) % Number(rule.get("INTERVAL") ?? 1) === 0) days.add(k);
    if (rule.get("FREQ") === "WEEKLY" && rule.get("BYDAY")!.split(",").includes(BYDAY[d.getUTCDay()])) days.add(k);
    if (rule.get("FREQ") === "MONTHLY") {
      const last = new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + 1, 0)).getUTCDate();
      const set = [...new Set(rule.get("BYMONTHDAY")!.split(",").map(Number).map((n) => (n < 0 ? last + 1 + n : n)).filter((n) => n >= 1 && n <= last))].sort((a, b) => a - b);
      const chosen = rule.has("BYSETPOS") ? [set[Number(rule.get("BYSETPOS")) - 1]] : set;
      if (chosen.includes(d.getUTCDate())) days.add(k);
    }
  }
  for (const p of e.get("EXDATE") ?? []) for (const v of p.value.split(",")) days.delete(dayOf(v));
  for (const p of e.get("RDATE") ?? []) for (const v of p.value.split(",")) days.add(dayOf(v));
  return days;
}

describe("the plan as iCalendar", () => {
  const NOW = Date.UTC(2026, 2, 8, 7, 15);
  const series = (id: string, rule: Partial<RepeatRule>) => task(id, { title: id, planDate: "", repeat: asRepeatRule({ start: "2026-01-01", ...rule }) });
  const rules: [string, Partial<RepeatRule>][] = [
    ["workdays", { kind: "workdays" }],
    ["mon-thu", { kind: "weekly", weekdays: [0, 3] }],
    ["saturdays-kept", { kind: "weekly", weekdays: [5], skipHolidays: false }],
    ["monthly-15", { kind: "monthly", monthDay: 15 }],
    ["monthly-29", { kind: "monthly", monthDay: 29 }],
    ["monthly-30", { kind: "monthly", monthDay: 30, skipHolidays: false }],
    ["monthly-31", { kind: "monthly", monthDay: 31 }],
    ["every-3", { kind: "interval", every: 3, start: "2026-02-02" }],
    ["daily", { kind: "interval", every: 1, skipHolidays: false }],
    ["weekly-late", { kind: "weekly", weekdays: [4], start: "2026-09-23" }],
  ];
  const state = doc({
    projects: [project("p1", [], { name: "官网, 改版" })],
    tasks: [
      task("plain", { title: "写周报；发群里", planDate: "2026-03-09", projectId: "p1", note: "第一行\n第二行", due: { date: "2026-03-09", time: "15:00" } }),
      task("done", { title: "交材料", planDate: "2026-03-06", status: "done", due: { date: "2026-03-06", time: "10:00" } }),
      task("workdays_20260309", { title: "workdays", planDate: "2026-03-09", series: { id: "workdays", day: "2026-03-09" } }),
      task("orphan", { title: "留下的一次", planDate: "2026-03-10", series: { id: "gone", day: "2026-03-10" } }),
      ...rules.map(([id, r]) => series(id, r)),
    ],
  });
  const { calendar, events } = parseIcs(calendarIcs(state, NOW).content);
  const byUid = new Map(events.map((e) => [one(e, "UID")!, e]));

  it("is a calendar every event of which has a stamp, a start and a summary", () => {
    expect(one(calendar, "VERSION")).toBe("2.0");
    expect(one(calendar, "PRODID")).toBeTruthy();
    for (const e of events) for (const name of ["UID", "DTSTAMP", "DTSTART", "SUMMARY"]) expect(e.get(name), name).toHaveLength(1);
    expect(new Set(events.map((e) => one(e, "UID"))).size).toBe(events.length);
    expect(events.every((e) => one(e, "DTSTAMP") === "20260308T071500Z")).toBe(true);
  });

  it("a planned task is its day, a due time a floating time, text escaped", () => {
    const plain = byUid.get("task-plain@hmdesktop.hemiao.cn")!;
    expect(plain.get("DTSTART")).toEqual([{ params: "VALUE=DATE", value: "20260309" }]);
    expect(one(plain, "DTEND")).toBe("20260310");
    expect(unescape(one(plain, "SUMMARY")!)).toBe("写周报；发群里");
    expect(unescape(one(plain, "DESCRIPTION")!)).toBe("第一行\n第二行\n项目：官网, 改版\n截止：2026-03-09 15:00");
    expect(one(plain, "CATEGORIES")).toBe("官网\\, 改版");
    const due = byUid.get("due-plain@hmdesktop.hemiao.cn")!;
    expect(due.get("DTSTART")).toEqual([{ params: "", value: "20260309T150000" }]);
    expect(unescape(one(due, "SUMMARY")!)).toBe("截止：写周报；发群里");
    expect(unescape(one(byUid.get("task-done@hmdesktop.hemiao.cn")!, "SUMMARY")!)).toBe("✓ 交材料");
    expect(byUid.has("due-done@hmdesktop.hemiao.cn")).toBe(false);
  });

  it("an occurrence is one of its series' days; one whose series is gone stands alone", () => {
    expect(byUid.has("task-workdays_20260309@hmdesktop.hemiao.cn")).toBe(false);
    expect(one(byUid.get("task-orphan@hmdesktop.hemiao.cn")!, "DTSTART")).toBe("20260310");
  });

  it.each(rules)("the series %s stands on exactly the days the program makes it", (id, r) => {
    const e = byUid.get(`series-${id}@hmdesktop.hemiao.cn`)!;
    const rule = asRepeatRule({ start: "2026-01-01", ...r })!;
    const program = new Set<string>();
    for (let d = new Date(2026, 0, 1); d.getFullYear() < 2028; d.setDate(d.getDate() + 1)) {
      const key = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
      if (occursOn(rule, key)) program.add(key);
    }
    expect([...expand(e)].sort()).toEqual([...program].sort());
    expect(program.has(dayOf(one(e, "DTSTART")!))).toBe(true);
  });

  it("the workday series skips the Spring Festival and works its make-up Saturday", () => {
    const e = byUid.get("series-workdays@hmdesktop.hemiao.cn")!;
    expect(one(e, "EXDATE")).toContain("20260216");
    expect(one(e, "RDATE")).toContain("20260214");
    expect(unescape(one(e, "DESCRIPTION")!)).toBe("重复：每个工作日");
  });

  it("every holiday and make-up day of the table is a free whole-day event", () => {
    const holidays = events.filter((e) => one(e, "UID")!.startsWith("holiday-"));
    expect(holidays).toHaveLength(tableStretches().length);
    const spring = byUid.get("holiday-2026-02-15-off@hmdesktop.hemiao.cn")!;
    expect([one(spring, "DTSTART"), one(spring, "DTEND"), unescape(one(spring, "SUMMARY")!), one(spring, "TRANSP")]).toEqual(["20260215", "20260224", "春节 · 放假", "TRANSPARENT"]);
    expect(unescape(one(byUid.get("holiday-2026-02-14-work@hmdesktop.hemiao.cn")!, "SUMMARY")!)).toBe("春节调休 · 上班");
  });

  it("text from an imported document cannot add lines of its own", () => {
    const odd = doc({ tasks: [
      task("x\r\nATTENDEE:mailto:a@b", { title: "t\r\nBEGIN:VALARM", planDate: "2026-03-09" }),
      task("y", { planDate: "2026-03-09\r\nRRULE:FREQ=DAILY" }),
    ] });
    const parsed = parseIcs(calendarIcs(odd, NOW).content);
    const tasks = parsed.events.filter((e) => !one(e, "UID")!.startsWith("holiday-"));
    expect(tasks).toHaveLength(1);
    expect(unescape(one(tasks[0], "UID")!)).toBe("task-x\nATTENDEE:mailto:a@b@hmdesktop.hemiao.cn");
    expect([...tasks[0].keys()]).not.toContain("ATTENDEE");
    expect(parsed.events.some((e) => e.has("RRULE"))).toBe(false);
  });

  it("exported again later, only the stamps differ, so calendars update instead of doubling", () => {
    const later = calendarIcs(state, NOW + 86_400_000).content;
    const noStamps = (t: string) => t.replace(/DTSTAMP:\d{8}T\d{6}Z/g, "");
    expect(noStamps(later)).toBe(noStamps(calendarIcs(state, NOW).content));
  });
});
