import { describe, expect, it } from "vitest";
import { shortDay, longDay } from "../state/dayWords";
import { cardDay, dayOpen, doneByDay } from "./boardDays";
import { liveTag, tagChoices, withTagFilter } from "./tagFilter";
import { withoutKeyTask } from "./planRules";
import { TODAY, task } from "./testTasks";

const at = (month: number, day: number, h = 15) => new Date(2026, month - 1, day, h).getTime();

describe("days named beside tasks", () => {
  it.each([
    [TODAY, "今天", "今天"],
    ["2026-03-06", "明天", "明天"],
    ["2026-03-04", "昨天", "昨天"],
    ["2026-03-09", "3月9日", "3月9日 周一"],
    ["2025-12-31", "2025年12月31日", "2025年12月31日 周三"],
    ["", "", ""],
    ["not a date", "", ""],
  ])("%j", (key, short, long) => {
    expect(shortDay(key, TODAY)).toBe(short);
    expect(longDay(key, TODAY)).toBe(long);
  });

  it("a card under 全部任务 names the day the task is planned for now", () => {
    expect(cardDay(task("a", { planDate: "2026-03-02", postponedTo: ["2026-03-03", "2026-03-09"] }), TODAY)).toBe("3月9日");
    expect(cardDay(task("b", { planDate: "" }), TODAY)).toBe("未排期");
  });
});

describe("done cards folded by day", () => {
  const done = (id: string, doneAt: number | null, planDate = TODAY) => task(id, { status: "done", doneAt, planDate });
  const tasks = [
    done("a", at(3, 4)),
    done("b", at(3, 5, 9)),
    done("c", null, "2026-02-27"), // done before doneAt was kept: its planned day
    done("d", at(3, 4, 18)),
    done("e", null, ""),
    done("f", at(3, 5, 11)),
  ];

  it("groups by the day they were done, the latest day first, list order within a day, undated last", () => {
    expect(doneByDay(tasks, TODAY).map((d) => [d.key, d.label, d.tasks.map((t) => t.id).join("")])).toEqual([
      ["2026-03-05", "今天", "bf"],
      ["2026-03-04", "昨天", "ad"],
      ["2026-02-27", "2月27日 周五", "c"],
      ["", "没有日期", "e"],
    ]);
    expect(doneByDay([], TODAY)).toEqual([]);
  });

  it("the latest day starts open and the others folded; a press flips one", () => {
    const days = doneByDay(tasks, TODAY);
    const open = (flipped: string[]) => days.filter((d) => dayOpen(days, d.key, new Set(flipped))).map((d) => d.key);
    expect(open([])).toEqual(["2026-03-05"]);
    expect(open(["2026-03-04"])).toEqual(["2026-03-05", "2026-03-04"]);
    expect(open(["2026-03-05", ""])).toEqual([""]);
  });
});

describe("the tag filter", () => {
  const tasks = [task("a", { title: "写周报 #宣传" }), task("b", { title: "巡检 #机房 #宣传" }), task("c", { title: "整理 #Bug" })];

  it("offers the tags of the listed tasks, filters by one, and lets a vanished one go", () => {
    const choices = tagChoices(tasks);
    expect(choices.map((c) => `${c.tag}${c.count}`)).toEqual(["宣传2", "Bug1", "机房1"]);
    expect(withTagFilter(tasks, "宣传").map((t) => t.id)).toEqual(["a", "b"]);
    expect(withTagFilter(tasks, "bug").map((t) => t.id)).toEqual(["c"]);
    expect(withTagFilter(tasks, null)).toBe(tasks);
    expect(liveTag("bug", choices)).toBe("Bug");
    expect(liveTag("党务", choices)).toBeNull();
    expect(liveTag(null, choices)).toBeNull();
  });
});

describe("taking a key task out of the slots", () => {
  it("keeps every other key task of the day marked, those past the third too, and leaves other days alone", () => {
    const tasks = [
      task("a", { isTop3: true }), task("b", { isTop3: true }), task("c", { isTop3: true }), task("d", { isTop3: true }),
      task("e"), task("f", { isTop3: true, planDate: "2026-03-04" }),
    ];
    expect(withoutKeyTask(tasks, TODAY, "b")).toEqual(["a", "c", "d"]);
    expect(withoutKeyTask(tasks, TODAY, "e")).toEqual(["a", "b", "c", "d"]);
  });
});
