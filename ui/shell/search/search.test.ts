import { describe, expect, it } from "vitest";
import { createDefaultState, type AppState, type DayLog, type Note, type Sticky } from "../../state/document";
import { task } from "../../work/testTasks";
import { loadInitials } from "./pinyin";
import { firstOf, flatHits, searchState, searchWarmer, sectionOf, type SearchGroup, type SearchTarget } from "./searchRules";
import { foldText, initialsOfText, initialsRanges, mergeRanges, queryTerms, snippet, termRanges, type InitialsOf, type Segment } from "./searchText";

const TODAY = "2026-03-05";
/** The marked parts of some segments, in [brackets]. */
const marked = (segments: Segment[] | null): string => (segments ?? []).map((s) => (s.hit ? `[${s.text}]` : s.text)).join("");

/** A stand-in for the pinyin library: a few characters, 重 with both readings. */
const FAKE: Record<string, string> = { 周: "z", 报: "b", 重: "zc", 庆: "q", 核: "h", 对: "d", 宣: "x", 传: "c" };
const fakeInitials: InitialsOf = (ch) => FAKE[ch] ?? "";

describe("folding and terms", () => {
  it.each([
    ["Latin case", "Bug FIX", "bug fix"],
    ["full-width letters, digits and the ideographic space", "ＰＣＢ　３号", "pcb 3号"],
    ["Chinese as it is", "周报", "周报"],
    ["a letter whose lower case is longer keeps its place", "İx", "İx"],
  ])("%s", (_name, text, folded) => {
    expect(foldText(text)).toBe(folded);
    expect(foldText(text).length).toBe(text.length);
  });

  it.each([
    ["spaces of every kind, each term once", "  周报  Bug　周报 ", ["周报", "bug"]],
    ["blank", "   ", []],
    ["at most eight", "a b c d e f g h i j", ["a", "b", "c", "d", "e", "f", "g", "h"]],
    ["control characters split like spaces", "周报\u0001巡检", ["周报", "巡检"]],
  ])("terms: %s", (_name, query, terms) => {
    expect(queryTerms(query)).toEqual(terms);
  });

  it("finds every occurrence of every term and joins those that overlap", () => {
    expect(termRanges("周报周报写周报", ["周报"])).toEqual([[0, 2], [2, 4], [5, 7]]);
    expect(mergeRanges([[5, 7], [0, 2], [1, 3], [3, 4]])).toEqual([[0, 4], [5, 7]]);
  });

  it.each([
    ["consecutive characters", "写周报", "zb", [[1, 3]]],
    ["either reading of a character", "重庆", "cq", [[0, 2]]],
    ["the other reading too", "重庆", "zq", [[0, 2]]],
    ["Latin letters in the text stand for themselves", "PCB周报", "bz", [[2, 4]]],
    ["not across a gap", "周 报", "zb", []],
  ])("initials: %s", (_name, text, term, ranges) => {
    const sets = initialsOfText(text, fakeInitials);
    expect(sets && initialsRanges(sets, term)).toEqual(ranges);
  });

  it("a text without Chinese characters has no initials to read", () => {
    expect(initialsOfText("PCB layout", fakeInitials)).toBeNull();
  });

  it.each([
    ["short text, whole", "写周报", [[1, 3]], 48, "写[周报]"],
    ["long text, cut around the first match", "一二三四五六七八九十甲乙丙丁周报戊己庚辛壬癸子丑寅卯", [[14, 16]], 12, "…九十甲乙丙丁[周报]戊己庚辛…"],
    ["line breaks shown as spaces", "一、周报\n二、巡检", [[2, 4]], 48, "一、[周报] 二、巡检"],
    ["overlapping matches marked once", "周报周报", [[0, 2], [1, 4]], 48, "[周报周报]"],
  ])("snippet: %s", (_name, text, ranges, width, shown) => {
    expect(marked(snippet(text, ranges as [number, number][], width, 6))).toBe(shown);
  });
});

describe("searching the document", () => {
  const sticky = (id: string, content: string, pinned = false, updatedAt = 0): Sticky => ({ id, content, color: "green", pinned, createdAt: 0, updatedAt });
  const note = (id: string, content: string, createdAt: number): Note => ({ id, content, taskId: null, createdAt });
  const log = (date: string, finalSummary: string, autoSummary = "", moodNote = ""): DayLog => ({ date, autoSummary, finalSummary, overtimeMin: 0, moodNote });

  const state: AppState = {
    ...createDefaultState(new Date(2026, 2, 5, 10).getTime()),
    tasks: [
      task("t1", { title: "写周报 #宣传", planDate: "2026-03-02" }),
      task("t2", { title: "机房巡检", note: "记得带周报模板", planDate: "2026-03-05", status: "done" }),
      task("t3", { title: "核对清单", subtasks: [{ id: "s1", title: "把周报发给处长", done: false }], planDate: "2026-03-04" }),
      task("t4", { title: "重庆出差报销", planDate: "" }),
      task("t5", { title: "写周报终稿", planDate: "2026-03-03", postponedTo: ["2026-03-06"] }),
    ],
    logs: {
      "2026-03-02": log("2026-03-02", "一、宣传工作\n  1. 写周报（已完成）"),
      "2026-03-03": log("2026-03-03", "", "自动：周报初稿"),
      "2026-03-04": log("2026-03-04", "巡检", "", "周报写完很开心"),
    },
    weeklyLogs: { "2026-02-23": "上周：周报三份", "2026-03-02": "本周：巡检" },
    stickies: [sticky("st1", "周报模板在共享盘", false, 1), sticky("st2", "下午交周报", true, 0)],
    notes: [note("n1", "周报里加一句", 10), note("n2", "周报要早交", 20)],
  };
  const search = (query: string, initials: InitialsOf | null = null): SearchGroup[] => searchState(state, query, { today: TODAY, initials });
  const kinds = (groups: SearchGroup[]) => groups.map((g) => `${g.label} ${g.total}`);
  const targets = (groups: SearchGroup[]) => flatHits(groups).map((h) => h.target);

  it("finds one word everywhere, grouped by kind in a fixed order", () => {
    expect(kinds(search("周报"))).toEqual(["任务 4", "日志 3", "周报 1", "便利签 2", "随手记 2"]);
  });

  it("orders tasks: a title match first, then the latest day (a postponed task by the day it went to), undated last", () => {
    const ids = search("周报")[0].hits.map((h) => (h.target as { id: string }).id);
    expect(ids).toEqual(["t5", "t1", "t2", "t3"]);
    expect(search("报")[0].hits.map((h) => (h.target as { id: string }).id)).toEqual(["t5", "t1", "t4", "t2", "t3"]);
  });

  it.each([
    ["title", "写周报", "t1", "[写周报] #宣传", ""],
    ["note", "模板", "t2", "机房巡检", "备注 · 记得带周报[模板]"],
    ["step", "处长", "t3", "核对清单", "步骤 · 把周报发给[处长]"],
    ["every term somewhere", "核对 处长", "t3", "[核对]清单", "步骤 · 把周报发给[处长]"],
    ["a tag", "#宣传", "t1", "写周报 [#宣传]", ""],
  ])("a task by its %s", (_name, query, id, title, detail) => {
    const hit = search(query)[0].hits.find((h) => (h.target as { id: string }).id === id)!;
    expect(hit).toBeDefined();
    expect(marked(hit.title)).toBe(title);
    expect(marked(hit.detail)).toBe(detail);
  });

  it("names a task's status and day", () => {
    const metas = search("巡检")[0].hits.map((h) => h.meta);
    expect(metas).toEqual(["已完成 · 今天"]);
    expect(search("重庆")[0].hits[0].meta).toBe("待完成 · 未排期");
  });

  it("finds nothing when one term is nowhere", () => {
    expect(search("周报 火星")).toEqual([]);
    expect(search("   ")).toEqual([]);
    const split = { ...state, tasks: [task("s", { title: "写周", note: "报表", subtasks: [{ id: "x", title: "报", done: false }] })] };
    expect(searchState(split, "周报", { today: TODAY }).map((g) => g.kind)).not.toContain("task");
  });

  it("reads logs as kept (else as generated) with their mood line, newest first, and says where to select", () => {
    const logs = search("周报").find((g) => g.kind === "log")!;
    expect(logs.hits.map((h) => [marked(h.title), marked(h.detail), h.meta])).toEqual([
      ["昨天 日报", "心情 · [周报]写完很开心", ""],
      ["3月3日 周二 日报", "自动：[周报]初稿", "自动生成"],
      ["3月2日 周一 日报", "一、宣传工作   1. 写[周报]（已完成）", ""],
    ]);
    expect(logs.hits.map((h) => h.target)).toEqual([
      { kind: "log", key: "2026-03-04", range: null },
      { kind: "log", key: "2026-03-03", range: null },
      { kind: "log", key: "2026-03-02", range: [13, 15] },
    ]);
  });

  it("weekly reports, stickies and notes open where they live", () => {
    const found = targets(search("周报")).filter((t) => t.kind !== "task" && t.kind !== "log");
    expect(found).toEqual<SearchTarget[]>([
      { kind: "week", key: "2026-02-23", range: [3, 5] },
      { kind: "sticky", id: "st2", range: [3, 5] },
      { kind: "sticky", id: "st1", range: [0, 2] },
      { kind: "note", id: "n2" },
      { kind: "note", id: "n1" },
    ]);
    expect(found.map(sectionOf)).toEqual(["logs", "sticky", "sticky", null, null]);
    expect(sectionOf({ kind: "task", id: "t1" })).toBe("plan");
  });

  it("shows a few of each kind and counts them all; a kind opened shows more", () => {
    const many = { ...state, tasks: Array.from({ length: 30 }, (_, i) => task(`m${i}`, { title: `周报 ${i}` })) };
    const [tasks] = searchState(many, "周报", { today: TODAY });
    expect([tasks.hits.length, tasks.total]).toEqual([6, 30]);
    const [opened] = searchState(many, "周报", { today: TODAY, limits: { task: 50 } });
    expect(opened.hits.length).toBe(30);
  });

  it("matches Latin letters as pinyin initials of titles, steps, stickies and notes, not of notes on tasks or logs", () => {
    expect(kinds(search("zb"))).toEqual([]);
    const groups = search("zb", fakeInitials);
    expect(kinds(groups)).toEqual(["任务 3", "便利签 2", "随手记 2"]);
    expect(marked(groups[0].hits.find((h) => (h.target as { id: string }).id === "t1")!.title)).toBe("写[周报] #宣传");
    expect(marked(search("cq", fakeInitials)[0].hits[0].title)).toBe("[重庆]出差报销");
    expect(marked(search("zq", fakeInitials)[0].hits[0].title)).toBe("[重庆]出差报销");
  });

  it("reads a record's texts again once it changed (records are replaced, never changed in place)", () => {
    expect(search("终稿")[0].total).toBe(1);
    const renamed = { ...state, tasks: state.tasks.map((t) => (t.id === "t5" ? { ...t, title: "写周报定稿" } : t)) };
    expect(searchState(renamed, "终稿", { today: TODAY })).toEqual([]);
  });

  it("takes records of a damaged document without failing", () => {
    const damaged = { ...state, tasks: [{ ...task("x"), title: undefined, subtasks: undefined } as never], logs: { "2026-01-01": null as never } };
    expect(searchState(damaged, "周报", { today: TODAY }).map((g) => g.kind)).toEqual(["week", "sticky", "note"]);
  });
});

describe("the pinyin library", () => {
  it("gives the initials of every reading, and none for other characters", async () => {
    const initials = await loadInitials();
    expect(initials).not.toBeNull();
    expect(initials!("周")).toBe("z");
    expect(initials!("重").split("").sort().join("")).toBe("cz");
    expect(initials!("A")).toBe("");
    const sets = initialsOfText("重庆银行周报", initials!)!;
    expect(initialsRanges(sets, "cqyh")).toEqual([[0, 4]]);
    expect(initialsRanges(sets, "zb")).toEqual([[4, 6]]);
  });
});

describe("the first few of many", () => {
  it.each([
    ["fewer than the limit, sorted", [3, 1, 2], 5, [1, 2, 3]],
    ["only the first of many", [9, 4, 7, 1, 8, 2], 3, [1, 2, 4]],
    ["equal items keep their order", ["b1", "a1", "b2", "a2", "a3"], 2, ["a1", "a2"]],
    ["none", [], 3, []],
  ])("%s", (_name, items, limit, first) => {
    const key = (x: string | number) => (typeof x === "number" ? x : x.charCodeAt(0));
    expect(firstOf(items as (string | number)[], limit, (a, b) => key(a) < key(b))).toEqual(first);
  });

  it("reading ahead leaves the results as they were and finishes in slices", () => {
    const state = { ...createDefaultState(0), tasks: Array.from({ length: 50 }, (_, i) => task(`w${i}`, { title: `周报 ${i}` })) };
    const warmer = searchWarmer(state, fakeInitials);
    let budget = 10;
    expect(warmer.step(() => budget-- > 0)).toBe(false);
    expect(warmer.step(() => true)).toBe(true);
    expect(searchState(state, "zb", { today: TODAY, initials: fakeInitials })[0].total).toBe(50);
  });
});
