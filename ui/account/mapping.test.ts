import { describe, expect, it } from "vitest";
import type { DayLog, Task } from "../state/document";
import { fromCloud, toCloud } from "./mapping";

const task: Task = {
  id: "t_1", projectId: "p_1", groupId: null, title: "写方案", note: "", status: "doing", priority: 1, isTop3: true,
  planDate: "2026-03-05", estimateMin: null, spentMin: 12.5, postponeCount: 1, postponedTo: [], createdAt: 10, updatedAt: 20, doneAt: null,
  subtasks: [{ id: "sub_1", title: "提纲", done: true }],
};

describe("local → cloud", () => {
  it("maps every record type as the service expects, with the defaults for missing fields", () => {
    const cases: [Parameters<typeof toCloud>[0], unknown, Record<string, unknown>][] = [
      ["group", { id: "g_1", name: "开发", color: "#58ad7d", order: 2 }, { id: "g_1", name: "开发", color: "#58ad7d", sort: 2 }],
      ["project", { id: "p_1", name: "官网", color: "#6ba348", archived: false, groupIds: ["g_1"] },
        { id: "p_1", name: "官网", color: "#6ba348", archived: false, group_ids: ["g_1"] }],
      ["task", task, {
        id: "t_1", project_id: "p_1", group_id: "", title: "写方案", note: "", status: "doing", priority: 1, is_top3: true,
        plan_date: "2026-03-05", estimate_min: -1, spent_min: 12.5, postpone_count: 1, done_at: null,
        subtasks: [{ id: "sub_1", title: "提纲", done: true }],
      }],
      ["task", { id: "t_2", title: "空", status: "todo", priority: 2, isTop3: false, note: null, planDate: null, spentMin: null, doneAt: 5 }, {
        id: "t_2", project_id: "", group_id: "", title: "空", note: "", status: "todo", priority: 2, is_top3: false,
        plan_date: "", estimate_min: -1, spent_min: 0, postpone_count: 0, done_at: 5, subtasks: [],
      }],
      ["log", { date: "2026-03-05", autoSummary: "自动", finalSummary: "", clockIn: 100, clockOut: null, overtimeMin: 0, energy: null, moodNote: "" }, {
        id: "log_2026-03-05", log_date: "2026-03-05", auto_summary: "自动", final_summary: "", clock_in: 100, clock_out: null,
        overtime_min: 0, energy: -1, mood_note: "",
      }],
      ["log", { date: "2026-03-06", energy: 3 }, {
        id: "log_2026-03-06", log_date: "2026-03-06", auto_summary: "", final_summary: "", clock_in: null, clock_out: null,
        overtime_min: 0, energy: 3, mood_note: "",
      }],
      ["note", { id: "n_1", content: "记一下", taskId: null, createdAt: 5 }, { id: "n_1", content: "记一下", task_id: "" }],
      ["sticky", { id: "st_1", content: "买牛奶", color: "lemon", pinned: true, createdAt: 1, updatedAt: 2 },
        { id: "st_1", content: "买牛奶", color: "lemon", pinned: true }],
      ["session", { id: "f_1", taskId: "t_1", startedAt: 1, endedAt: 2, durationMin: 25, interruptions: 1 },
        { id: "f_1", task_id: "t_1", started_at: 1, ended_at: 2, duration_min: 25, interruptions: 1 }],
      ["week", { key: "2026-03-02", content: "周报" }, { id: "week_2026-03-02", week_key: "2026-03-02", content: "周报" }],
    ];
    for (const [type, local, cloud] of cases) expect(toCloud(type, local), type).toEqual(cloud);
  });
});

describe("the days a task was postponed to", () => {
  it("travel with a postponed task and come back as sent, damaged entries dropped", () => {
    const postponed: Task = { ...task, status: "postponed", postponedTo: ["2026-03-06", "2026-03-09"] };
    expect(toCloud("task", postponed)).toMatchObject({ postponed_to: ["2026-03-06", "2026-03-09"] });
    expect(toCloud("task", { ...task, postponedTo: [] })).not.toHaveProperty("postponed_to");
    expect(fromCloud("task", { ...toCloud("task", postponed), create_time: 10, update_time: 20 })).toEqual(postponed);
    expect(fromCloud("task", { id: "t_3", postponed_to: ["2026-03-09", 5, "下周一", null] }).postponedTo).toEqual(["2026-03-09"]);
    expect(fromCloud("task", { id: "t_4", postponed_to: "2026-03-09" }).postponedTo).toEqual([]);
  });
});

describe("a task's due, a series' rule and an occurrence's series", () => {
  it("travel only where set and come back as sent, damaged values dropped", () => {
    const rule = { kind: "weekly", weekdays: [0, 3], monthDay: 1, every: 1, start: "2026-03-02", skipHolidays: true } as const;
    const series: Task = { ...task, planDate: "", due: { date: "", time: "10:30" }, repeat: { ...rule, weekdays: [0, 3] } };
    const occurrence: Task = { ...task, due: { date: "2026-03-05", time: "10:30" }, series: { id: "t_s", day: "2026-03-05" } };
    expect(toCloud("task", series)).toMatchObject({ due: { date: "", time: "10:30" }, repeat: rule });
    expect(toCloud("task", occurrence)).toMatchObject({ series: { id: "t_s", day: "2026-03-05" } });
    for (const plain of [task, { ...task, due: null, repeat: null, series: null }]) {
      expect(toCloud("task", plain)).not.toHaveProperty("due");
      expect(toCloud("task", plain)).not.toHaveProperty("repeat");
      expect(toCloud("task", plain)).not.toHaveProperty("series");
    }
    for (const t of [series, occurrence]) expect(fromCloud("task", { ...toCloud("task", t), create_time: 10, update_time: 20 })).toEqual(t);
    expect(fromCloud("task", { id: "t_5", due: "明天", repeat: { weekdays: [1] }, series: { id: "t_s", day: "下周" } })).not.toHaveProperty("due");
  });
});

describe("timed sessions and slice corrections", () => {
  it("travel with their task and day record and come back as sent; other records stay as they were", () => {
    const timed: Task = { ...task, entries: [{ id: "e_1", start: 100, end: 200, source: "timer" }, { id: "e_2", start: 300, end: 400, source: "manual" }] };
    expect(toCloud("task", timed)).toMatchObject({ time_entries: timed.entries });
    expect(toCloud("task", { ...task, entries: [] })).not.toHaveProperty("time_entries");
    expect(fromCloud("task", { ...toCloud("task", timed), create_time: 10, update_time: 20 })).toEqual(timed);
    expect(fromCloud("task", { id: "t_5", time_entries: [{ id: "e_1", start: 5, end: 1 }, { id: "e_2", start: 1, end: 5 }] }).entries)
      .toEqual([{ id: "e_2", start: 1, end: 5, source: "manual" }]);

    const day: DayLog = {
      date: "2026-03-05", autoSummary: "", finalSummary: "", clockIn: null, clockOut: null, overtimeMin: 0, energy: null, moodNote: "",
      sliceEdits: {
        u_1: { start: 10, end: 20, app: "Code", title: "a.ts", category: "coding", cuts: [15], pieces: [{ taskId: "t_1" }, { category: "doc", projectId: null, deleted: true }] },
      },
    };
    const cloud = toCloud("log", day);
    expect(cloud.slice_edits).toEqual({
      u_1: { start: 10, end: 20, app: "Code", title: "a.ts", category: "coding", cuts: [15], pieces: [{ task_id: "t_1" }, { category: "doc", project_id: "", deleted: true }] },
    });
    expect(fromCloud("log", cloud)).toEqual(day);
    expect(toCloud("log", { ...day, sliceEdits: {} })).not.toHaveProperty("slice_edits");
    expect(fromCloud("log", { log_date: "2026-03-05", slice_edits: { u_1: { start: 1, end: 2, cuts: [], pieces: [] } } }).sliceEdits).toEqual({});
    expect(fromCloud("log", { log_date: "2026-03-05" })).not.toHaveProperty("sliceEdits");
  });
});

describe("cloud → local", () => {
  it("reads pulled records with the fallbacks for missing or odd values", () => {
    const cases: [Parameters<typeof fromCloud>[0], Record<string, unknown>, unknown][] = [
      ["group", { id: "g_1", name: "开发", sort: "3" }, { id: "g_1", name: "开发", color: "#6ba348", order: 3 }],
      ["group", { id: "g_2" }, { id: "g_2", name: "", color: "#6ba348", order: 0 }],
      ["project", { id: "p_1", archived: 1, group_ids: "g_1" }, { id: "p_1", name: "", color: "#6ba348", archived: true, groupIds: [] }],
      ["task", {
        id: "t_1", project_id: "", group_id: "g_1", title: "写方案", priority: 0, is_top3: 1, estimate_min: -1, spent_min: "12.5",
        postpone_count: null, create_time: 10, update_time: 20, done_at: null, subtasks: {},
      }, {
        id: "t_1", projectId: null, groupId: "g_1", title: "写方案", note: "", status: "todo", priority: 2, isTop3: true, planDate: "",
        estimateMin: null, spentMin: 12.5, postponeCount: 0, postponedTo: [], createdAt: 10, updatedAt: 20, doneAt: null, subtasks: [],
      }],
      ["task", { id: "t_2", status: "done", priority: 3, estimate_min: 0, done_at: 99, plan_date: "2026-03-05" }, {
        id: "t_2", projectId: null, groupId: null, title: "", note: "", status: "done", priority: 3, isTop3: false, planDate: "2026-03-05",
        estimateMin: 0, spentMin: 0, postponeCount: 0, postponedTo: [], createdAt: 0, updatedAt: 0, doneAt: 99, subtasks: [],
      }],
      ["log", { id: "log_2026-03-05", log_date: "2026-03-05", clock_in: 100, energy: -1, overtime_min: "x" }, {
        date: "2026-03-05", autoSummary: "", finalSummary: "", clockIn: 100, clockOut: null, overtimeMin: 0, energy: null, moodNote: "",
      }],
      ["log", { energy: 0, mood_note: "累" }, {
        date: "", autoSummary: "", finalSummary: "", clockIn: null, clockOut: null, overtimeMin: 0, energy: 0, moodNote: "累",
      }],
      ["note", { id: "n_1", content: "记", task_id: "t_1", create_time: 5 }, { id: "n_1", content: "记", taskId: "t_1", createdAt: 5 }],
      ["sticky", { id: "st_1", pinned: 0, update_time: 8 }, { id: "st_1", content: "", color: "green", pinned: false, createdAt: 0, updatedAt: 8 }],
      ["session", { id: "f_1", task_id: "", duration_min: 25 }, { id: "f_1", taskId: null, startedAt: 0, endedAt: 0, durationMin: 25, interruptions: 0 }],
      ["week", { id: "week_2026-03-02", week_key: "2026-03-02", content: "周报" }, { key: "2026-03-02", content: "周报" }],
    ];
    for (const [type, cloud, local] of cases) expect(fromCloud(type, cloud), `${type} ${JSON.stringify(cloud)}`).toEqual(local);
  });

  it("reads values the views do not know as the defaults, so a pulled record cannot break a view", () => {
    const t = fromCloud("task", {
      id: "t_9", status: "archived", priority: 7, subtasks: [null, "x", { title: "无编号" }, { id: "s_1", title: 5, done: 1, extra: "留着" }],
    });
    expect(t).toMatchObject({ status: "todo", priority: 2, subtasks: [{ id: "s_1", title: "5", done: true, extra: "留着" }] });
    expect(fromCloud("sticky", { id: "st_9", color: "red" }).color).toBe("green");
    expect(fromCloud("project", { id: "p_9", group_ids: ["g_1", 5, null, ""] }).groupIds).toEqual(["g_1"]);
  });

  it("gives back what was sent, apart from the times the server sets", () => {
    const back = fromCloud("task", { ...toCloud("task", task), create_time: 10, update_time: 20 });
    expect(back).toEqual(task);
  });
});
