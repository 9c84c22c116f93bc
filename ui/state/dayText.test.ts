import { describe, expect, it } from "vitest";
import { dayText, weekText } from "./dayText";
import { createDefaultState, type AppState, type Group, type Project, type Task, type TaskStatus } from "./document";

const NOW = new Date(2026, 2, 5, 10).getTime();

function task(id: string, title: string, planDate: string, more: Partial<Task> = {}): Task {
  return {
    id, title, planDate, projectId: null, groupId: null, note: "", status: "todo" as TaskStatus, priority: 2, isTop3: false,
    estimateMin: null, spentMin: 0, postponeCount: 0, createdAt: 0, updatedAt: 0, doneAt: null, subtasks: [], ...more,
  };
}
const group = (id: string, name: string, order: number): Group => ({ id, name, color: "#6ba348", order });
const project = (id: string, groupIds: string[]): Project => ({ id, name: id, color: "#6ba348", archived: false, groupIds });

function doc(parts: Partial<AppState>, ownerName = ""): AppState {
  const s = createDefaultState(NOW);
  return { ...s, ...parts, settings: { ...s.settings, ownerName } };
}

// Stored out of order on purpose: sections follow `order`, not the array.
const GROUPS = [group("gB", "宣传工作", 1), group("gA", "信息化建设工作", 0), group("gC", "宣传工作", 2)];

describe("day text", () => {
  it("writes one numbered section per category in category order, marks and all", () => {
    const s = doc({
      groups: GROUPS,
      tasks: [
        task("1", "写新闻稿", "2026-03-05", { groupId: "gB", status: "doing" }),
        task("2", "核对门户网站改版清单", "2026-03-05", { groupId: "gA", status: "done" }),
        task("3", "机房巡检记录归档", "2026-03-05", { groupId: "gA" }),
        task("4", "整理公众号素材", "2026-03-05", { groupId: "gC", status: "postponed" }),
        task("5", "买打印纸", "2026-03-05"),
        task("6", "别的日子", "2026-03-06", { groupId: "gA" }),
      ],
    }, "小禾");
    expect(dayText(s, "2026-03-05")).toBe([
      "小禾的2026年3月5日工作计划",
      "",
      "一、信息化建设工作",
      "  1. 核对门户网站改版清单（已完成）；",
      "  2. 机房巡检记录归档；",
      "二、宣传工作",
      "  1. 写新闻稿（进行中）；",
      "  2. 整理公众号素材（已顺延）；",
      "三、其他工作",
      "  1. 买打印纸；",
    ].join("\n"));
  });

  it.each([
    ["a project with one category lends it", ["gA"], null, "信息化建设工作"],
    ["a project with two categories does not", ["gA", "gB"], null, "其他工作"],
    ["the task's own category wins, carried by the project or not", ["gB"], "gA", "信息化建设工作"],
    ["a deleted category files under 其他工作", [], "gGone", "其他工作"],
  ])("%s", (_name, groupIds, groupId, section) => {
    const s = doc({ groups: GROUPS, projects: [project("p", groupIds)], tasks: [task("1", "活", "2026-03-05", { projectId: "p", groupId })] });
    expect(dayText(s, "2026-03-05").split("\n")[2]).toBe(`一、${section}`);
  });

  it("files uncategorised tasks into a category of the user's own named 其他工作, in its place", () => {
    const s = doc({
      groups: [group("gO", "其他工作", 0), group("gA", "信息化建设工作", 1)],
      tasks: [task("1", "巡检", "2026-03-05", { groupId: "gA" }), task("2", "买打印纸", "2026-03-05"), task("3", "杂事", "2026-03-05", { groupId: "gO" })],
    });
    expect(dayText(s, "2026-03-05").split("\n").slice(2)).toEqual(["一、其他工作", "  1. 买打印纸；", "  2. 杂事；", "二、信息化建设工作", "  1. 巡检；"]);
    expect(weekText(s, new Date(2026, 2, 5)).split("\n").slice(2)).toEqual(["一、其他工作", "  1. 3/5 买打印纸；", "  2. 3/5 杂事；", "二、信息化建设工作", "  1. 3/5 巡检；"]);
  });

  it.each([
    ["", "我的"],
    ["   ", "我的"],
    ["  阿禾 ", "阿禾的"],
  ])("owner %j begins the title with %s; a day without tasks says so", (owner, start) => {
    expect(dayText(doc({}, owner), "2026-01-09")).toBe(`${start}2026年1月9日工作计划\n\n今天没有排计划。`);
  });

  it("numbers sections 一 to 十五, then in digits", () => {
    const groups = Array.from({ length: 17 }, (_, i) => group(`g${i}`, `分类${i + 1}`, i));
    const tasks = groups.map((g, i) => task(`t${i}`, `活${i + 1}`, "2026-03-05", { groupId: g.id }));
    const heads = dayText(doc({ groups, tasks }), "2026-03-05").split("\n").filter((l) => !l.startsWith(" ")).slice(2);
    expect(heads.map((h) => h.split("、")[0])).toEqual(
      ["一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二", "十三", "十四", "十五", "16", "17"],
    );
  });
});

describe("week text", () => {
  it("runs Monday to Sunday, by day within each section, each item with its M/D", () => {
    const s = doc({
      groups: GROUPS,
      tasks: [
        task("1", "周五的稿子", "2026-03-06", { groupId: "gB" }),
        task("2", "周一的巡检", "2026-03-02", { groupId: "gA", status: "done" }),
        task("3", "周一的稿子", "2026-03-02", { groupId: "gC" }),
        task("4", "周日值班", "2026-03-08"),
        task("5", "上周的", "2026-03-01", { groupId: "gA" }),
        task("6", "下周的", "2026-03-09", { groupId: "gA" }),
        task("7", "周五的巡检", "2026-03-06", { groupId: "gA", status: "doing" }),
      ],
    });
    const expected = [
      "我的2026年3月2日-3月8日工作计划",
      "",
      "一、信息化建设工作",
      "  1. 3/2 周一的巡检（已完成）；",
      "  2. 3/6 周五的巡检（进行中）；",
      "二、宣传工作",
      "  1. 3/2 周一的稿子；",
      "  2. 3/6 周五的稿子；",
      "三、其他工作",
      "  1. 3/8 周日值班；",
    ].join("\n");
    expect(weekText(s, new Date(2026, 2, 2))).toBe(expected);
    expect(weekText(s, new Date(2026, 2, 8, 23, 59))).toBe(expected);
  });

  it("an empty week says so; a week across months names both", () => {
    expect(weekText(doc({}, " "), new Date(2026, 3, 1))).toBe("我的2026年3月30日-4月5日工作计划\n\n这周还没有排计划。");
  });

  it("lists a task postponed within the week once, on the day it went to; one postponed out of it, as postponed", () => {
    const s = doc({
      tasks: [
        task("1", "写方案", "2026-03-03", { status: "done", postponedTo: ["2026-03-04"] }),
        task("2", "对预算", "2026-03-06", { status: "todo", postponedTo: ["2026-03-09"] }),
      ],
    });
    expect(weekText(s, new Date(2026, 2, 5)).split("\n").slice(2)).toEqual(["一、其他工作", "  1. 3/4 写方案（已完成）；", "  2. 3/6 对预算（已顺延）；"]);
    expect(weekText(s, new Date(2026, 2, 9)).split("\n").slice(2)).toEqual(["一、其他工作", "  1. 3/9 对预算；"]);
    expect(dayText(s, "2026-03-03")).toMatch(/写方案（已顺延）；$/);
  });

  it("a week across New Year takes its year from the Monday and sorts the days across the turn", () => {
    const s = doc({ tasks: [task("1", "新年值班", "2027-01-02"), task("2", "年终总结", "2026-12-31", { status: "done" }), task("3", "下周", "2027-01-04")] });
    expect(weekText(s, new Date(2027, 0, 3, 12))).toBe("我的2026年12月28日-1月3日工作计划\n\n一、其他工作\n  1. 12/31 年终总结（已完成）；\n  2. 1/2 新年值班；");
  });
});
