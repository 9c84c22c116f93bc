import { describe, expect, it } from "vitest";
import { correctPiece, countedDaySlices, cutSlice, type SampledSlice } from "../../state/sliceEdits";
import { doc, project, task, TODAY } from "../testTasks";
import { cutInstant, cutPlace, fieldInstant, FORM_TEXTS, sessionDraft, sessionSaving, timeOnDay } from "./entryForm";
import { recordRows, recordTotals, sampledRuns, taskChoices } from "./entryRows";

const DAY = new Date(2026, 2, 5).getTime();
const at = (h: number, m = 0, s = 0) => DAY + ((h * 60 + m) * 60 + s) * 1000;
const sampled = (id: string, from: number, to: number, app = "Code", category: SampledSlice["category"] = "coding", title = "a.ts"): SampledSlice =>
  ({ id, start: from, end: to, app, title, category });

/** The host's five-minute slices of one window: 9:00–9:04:50, 9:05–9:09:50, … */
const buckets = (n: number, from = at(9), app = "Code") =>
  Array.from({ length: n }, (_, i) => sampled(`u_${from + i}`, from + i * 300_000, from + i * 300_000 + 290_000, app));

describe("runs of sampled pieces", () => {
  it.each([
    ["one window's buckets are one run", buckets(3), [3]],
    ["another program starts a run", [...buckets(2), ...buckets(1, at(9, 10), "WeChat")], [2, 1]],
    ["a gap of more than a minute starts a run", [...buckets(1), ...buckets(1, at(9, 7))], [1, 1]],
  ])("%s", (_, slices, sizes) => {
    expect(sampledRuns(countedDaySlices(slices, [], undefined)).map((r) => r.length)).toEqual(sizes);
  });

  it("a cut, a correction or a deletion parts a run", () => {
    const [a, b, c] = buckets(3);
    const edits = { [b.id]: cutSlice(undefined, b, b.start)!, [c.id]: correctPiece(undefined, c, 0, { taskId: "t" }) };
    expect(sampledRuns(countedDaySlices([a, b, c], [], edits)).map((r) => r.map((p) => p.id))).toEqual([[a.id], [b.id], [c.id]]);
  });
});

describe("the day's records", () => {
  const s = doc({
    projects: [project("p1", [], { name: "官网" })],
    tasks: [
      task("a", { title: "写方案", projectId: "p1", entries: [{ id: "e1", start: at(9), end: at(10), source: "timer" }] }),
      task("b", { title: "回邮件", entries: [{ id: "e2", start: at(10, 30), end: at(10, 45), source: "manual" }] }),
    ],
    running: { taskId: "b", startedAt: at(11) },
  });
  const code = buckets(2);
  const deleted = sampled("u_x", at(9, 20), at(9, 25), "WeChat", "chat");
  const counted = countedDaySlices([...code, deleted], [], {
    [code[1].id]: correctPiece(undefined, code[1], 0, { projectId: "p1" }),
    u_x: correctPiece(undefined, deleted, 0, { deleted: true }),
  }, true);
  const rows = recordRows(s, TODAY, counted, at(11, 30));

  it("lists sessions, the running stretch and sampled runs by start, each with what it was spent on", () => {
    expect(rows.map((r) => [r.kind, r.span, r.source, r.what, r.detail, r.duration])).toEqual([
      ["session", "09:00–10:00", "计时", "写方案", "官网", "1 小时"],
      ["sampled", "09:00–09:04", "采集", "Code", "编码", "5 分钟"],
      ["sampled", "09:05–09:09", "采集", "Code", "编码 → 官网", "5 分钟"],
      ["sampled", "09:20–09:25", "采集", "WeChat", "沟通", "5 分钟"],
      ["session", "10:30–10:45", "补记", "回邮件", "未归类", "15 分钟"],
      ["running", "11:00–", "计时中", "回邮件", "未归类", "30 分钟"],
    ]);
    expect(rows.filter((r) => r.kind === "sampled").map((r) => r.kind === "sampled" && [r.edited, r.deleted])).toEqual([[false, false], [true, false], [true, true]]);
  });

  it("totals the timed time with the running stretch, and the sampled time without what was deleted", () => {
    expect(recordTotals(rows)).toEqual({ timed: "计时 1 小时 45 分", sampled: "采集 10 分钟" });
  });

  it("offers the day's tasks, the timed and the running ones", () => {
    const other = doc({ tasks: [...s.tasks, task("c", { planDate: "2026-03-01" }), task("d", { planDate: "2026-03-01", entries: [{ id: "e", start: at(8), end: at(8, 30), source: "timer" }] })] });
    expect(taskChoices(other, TODAY).map((c) => c.value)).toEqual(["a", "b", "d"]);
    expect(taskChoices(other, TODAY, "c").map((c) => c.value)).toEqual(["a", "b", "c", "d"]);
  });
});

describe("the editors' fields", () => {
  it.each([
    ["9:05", at(9, 5)],
    ["09:05", at(9, 5)],
    [" 23:59 ", at(23, 59)],
    ["24:00", null],
    ["9:60", null],
    ["0905", null],
    ["", null],
  ])("the time %j", (text, instant) => {
    expect(timeOnDay(TODAY, text)).toBe(instant);
  });

  it("an unchanged field keeps the seconds of the instant it shows", () => {
    expect(fieldInstant(TODAY, "09:00", at(9, 0, 37))).toBe(at(9, 0, 37));
    expect(fieldInstant(TODAY, "09:01", at(9, 0, 37))).toBe(at(9, 1));
  });

  it("a new session starts as the hour up to now (or the timer's start), or 9 to 10 on an earlier day", () => {
    expect(sessionDraft(TODAY, at(15, 42, 10))).toEqual({ taskId: "", start: "14:42", end: "15:42" });
    expect(sessionDraft(TODAY, at(0, 20))).toEqual({ taskId: "", start: "00:00", end: "00:20" });
    expect(sessionDraft(TODAY, at(30))).toEqual({ taskId: "", start: "09:00", end: "10:00" });
    // While the timer runs, up to where it started.
    expect(sessionDraft(TODAY, at(15, 42), undefined, { taskId: "a", startedAt: at(13, 10, 30) })).toEqual({ taskId: "", start: "12:10", end: "13:10" });
  });

  it("saving asks for the session as it will be, or says what is wrong", () => {
    const entry = { id: "e", taskId: "a", start: at(9, 0, 37), end: at(10, 0, 12), source: "timer" as const };
    expect(sessionSaving(TODAY, { taskId: "a", start: "09:00", end: "10:30" }, at(12), null, entry)).toEqual({ ok: true, draft: { taskId: "a", start: at(9, 0, 37), end: at(10, 30) } });
    expect(sessionSaving(TODAY, { taskId: "a", start: "9点", end: "10:30" }, at(12), null)).toEqual({ ok: false, problem: FORM_TEXTS.badTime });
    expect(sessionSaving(TODAY, { taskId: "a", start: "11:00", end: "10:30" }, at(12), null)).toEqual({ ok: false, problem: "结束要晚于开始" });
    expect(sessionSaving(TODAY, { taskId: "", start: "09:00", end: "10:30" }, at(12), null)).toEqual({ ok: false, problem: "先选一个任务" });
  });

  it("a cut must lie inside; between two pieces of a run it goes to the start of the next", () => {
    expect(cutInstant(TODAY, "09:00", at(9), at(10))).toEqual({ ok: false, problem: FORM_TEXTS.cutOutside });
    expect(cutInstant(TODAY, "09:30", at(9), at(10))).toEqual({ ok: true, at: at(9, 30) });
    const pieces = countedDaySlices(buckets(2), [], undefined);
    expect(cutPlace(pieces, at(9, 2))).toMatchObject({ slice: { id: pieces[0].sliceId }, at: at(9, 2) });
    expect(cutPlace(pieces, at(9, 4, 55))).toMatchObject({ slice: { id: pieces[1].sliceId }, at: at(9, 5) });
  });
});
