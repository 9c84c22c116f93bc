import { describe, expect, it } from "vitest";
import {
  createDayLog, createDefaultState, newId, normalizeState, NormalizeError, SETTINGS_KEYS, STATE_KEYS,
} from "./document";
import { dateKey } from "./dates";

const NOW = new Date(2026, 2, 5, 10, 0).getTime();

describe("new documents", () => {
  it("has the document's keys, today's empty day record, a salary of 0 and no revision yet", () => {
    const s = createDefaultState(NOW);
    expect(Object.keys(s).sort()).toEqual([...STATE_KEYS].sort());
    expect(Object.keys(s.logs)).toEqual(["2026-03-05"]);
    expect(s.logs["2026-03-05"]).toEqual(createDayLog("2026-03-05"));
    expect(s.settings.monthlySalary).toBe(0);
    expect(s.revision).toBeNull();
    expect(SETTINGS_KEYS).toHaveLength(31);
  });

  it("newId is prefix, underscore, base-36 time and random digits", () => {
    const id = newId("t", NOW);
    expect(id.startsWith(`t_${NOW.toString(36)}`)).toBe(true);
    expect(id.length).toBeLessThanOrEqual(2 + NOW.toString(36).length + 5);
    expect(newId(undefined, NOW).startsWith("id_")).toBe(true);
  });
});

describe("normalizeState", () => {
  it("fills settings without monthlySalary with 12000 and drops unknown settings keys", () => {
    const s = normalizeState({ settings: { ownerName: "小禾", theme: "dark", fancy: 1 } }, NOW);
    expect(s.settings.monthlySalary).toBe(12000);
    expect(s.settings.ownerName).toBe("小禾");
    expect(s.settings.theme).toBe("dark");
    expect(Object.keys(s.settings)).toHaveLength(31);
    expect("fancy" in s.settings).toBe(false);
  });

  it("keeps reminders at every hour for a stored document from before the working-hours setting", () => {
    // A new document stores the setting on; a stored one without it was written before it existed.
    const fresh = createDefaultState(NOW);
    expect(fresh.settings.remindWorkHoursOnly).toBe(true);
    expect(normalizeState(JSON.parse(JSON.stringify(fresh)), NOW).settings.remindWorkHoursOnly).toBe(true);
    expect(normalizeState({ settings: { ownerName: "小禾" } }, NOW).settings.remindWorkHoursOnly).toBe(false);
    expect(normalizeState({ settings: { remindWorkHoursOnly: false } }, NOW).settings.remindWorkHoursOnly).toBe(false);
    expect(normalizeState({ tasks: [] }, NOW).settings).toMatchObject({ remindWorkHoursOnly: false, quietHoursOn: false });
  });

  it.each([
    [{ quietFromHour: 22, quietToHour: 7 }, [22, 7]],
    [{ quietFromHour: 24, quietToHour: -1 }, [12, 13]],
    [{ quietFromHour: 12.5, quietToHour: "13" }, [12, 13]],
    [{}, [12, 13]],
  ])("勿扰 hours %j are read as %j", (stored, [from, to]) => {
    expect(normalizeState({ settings: stored }, NOW).settings).toMatchObject({ quietFromHour: from, quietToHour: to });
  });

  it("keeps empty strings, 0 and false; null takes the default", () => {
    const s = normalizeState({ settings: { monthlySalary: 0, petEnabled: false, cityName: "", workEndHour: null } }, NOW);
    expect(s.settings).toMatchObject({ monthlySalary: 0, petEnabled: false, cityName: "", workEndHour: 18 });
  });

  it("drops extra top-level keys", () => {
    const s = normalizeState({ tasks: [], extra: { a: 1 } }, NOW);
    expect(Object.keys(s).sort()).toEqual([...STATE_KEYS].sort());
  });

  it("converts a legacy project groupId into groupIds and leaves the old key", () => {
    const s = normalizeState({ projects: [
      { id: "p1", name: "A", groupId: "g1" },
      { id: "p2", name: "B", groupId: "" },
      { id: "p3", name: "C", groupIds: ["g2", "g3"], groupId: "g1" },
      { id: "p4", name: "D" },
    ] }, NOW);
    expect(s.projects.map((p) => p.groupIds)).toEqual([["g1"], [], ["g2", "g3"], []]);
    expect(s.projects[0].groupId).toBe("g1");
  });

  it("gives a category without order its index, and a missing colour the brand green", () => {
    const s = normalizeState({ groups: [
      { id: "a", name: "a", order: 7 }, { id: "b", name: "b", order: 0 }, { id: "c", name: "c", color: "#58ad7d" }, { id: "d", name: "d" },
    ] }, NOW);
    expect(s.groups.map((g) => g.order)).toEqual([7, 0, 2, 3]);
    expect(s.groups[3].color).toBe("#6ba348");
    expect(s.groups[2].color).toBe("#58ad7d");
  });

  it("fills task fields and keeps the stored ones as they are", () => {
    const s = normalizeState({ tasks: [{ id: "t1", title: "x", status: "weird", priority: 9, custom: true }] }, NOW);
    expect(s.tasks[0]).toMatchObject({ groupId: null, subtasks: [], note: "", postponeCount: 0, spentMin: 0, status: "weird", priority: 9, custom: true });
  });

  it("gives stickies without times the load time for both", () => {
    const s = normalizeState({ stickies: [{ id: "st1", content: "hi" }, { id: "st2", content: "x", createdAt: 5, updatedAt: 6, color: "pink", pinned: true }] }, NOW);
    expect(s.stickies[0]).toMatchObject({ createdAt: NOW, updatedAt: NOW, color: "green", pinned: false });
    expect(s.stickies[1]).toMatchObject({ createdAt: 5, updatedAt: 6, color: "pink", pinned: true });
  });

  it("fills a day record's texts but adds no clockIn key and no entry for today", () => {
    const s = normalizeState({ logs: { "2026-01-02": { date: "2026-01-02", autoSummary: "a" } } }, NOW);
    const day = s.logs["2026-01-02"];
    expect(day).toMatchObject({ finalSummary: "", moodNote: "", overtimeMin: 0, autoSummary: "a" });
    expect("clockIn" in day).toBe(false);
    expect(Object.keys(s.logs)).toEqual(["2026-01-02"]);
    expect(s.logs[dateKey(NOW)]).toBeUndefined();
  });

  it("keeps running even when its task is gone, and weekly logs as stored", () => {
    const s = normalizeState({ running: { taskId: "gone", startedAt: 1 }, weeklyLogs: { "2026-03-02": "w" } }, NOW);
    expect(s.running).toEqual({ taskId: "gone", startedAt: 1 });
    expect(s.weeklyLogs).toEqual({ "2026-03-02": "w" });
  });

  it.each([
    ["null", null],
    ["tasks as an object", { tasks: {} }],
    ["projects as a string", { projects: "x" }],
    ["groups as a number", { groups: 3 }],
    ["stickies as an object", { stickies: { a: 1 } }],
  ])("fails on %s", (_name, value) => {
    expect(() => normalizeState(value, NOW)).toThrow(NormalizeError);
  });

  it.each([[5], ["text"], [[1, 2]]])("gives defaults for the non-object %j", (value) => {
    const s = normalizeState(value, NOW);
    expect(s.tasks).toEqual([]);
    expect(s.logs).toEqual({ "2026-03-05": createDayLog("2026-03-05") });
    expect(s.settings.monthlySalary).toBe(12000);
  });

  it.each([
    ["missing", {}, ["2026-03-05"]],
    ["null", { logs: null }, ["2026-03-05"]],
    ["stored empty", { logs: {} }, []],
    ["stored for another day", { logs: { "2026-01-02": { date: "2026-01-02" } } }, ["2026-01-02"]],
  ])("logs %s: today's empty record only as the default of a missing key", (_name, value, keys) => {
    const s = normalizeState(value, NOW);
    expect(Object.keys(s.logs)).toEqual(keys);
    if (keys[0] === "2026-03-05") expect(s.logs["2026-03-05"]).toEqual(createDayLog("2026-03-05"));
  });
});

describe("normalizeState: time entries, slice corrections and program rules", () => {
  it("older documents load with none; records that do not add up are dropped, the rest kept", () => {
    const old = normalizeState({ tasks: [{ id: "t1", title: "A" }], logs: { "2026-03-05": { date: "2026-03-05" } } }, NOW);
    expect(old.tasks[0].entries).toEqual([]);
    expect(old.logs["2026-03-05"]).not.toHaveProperty("sliceEdits");
    expect(old.settings.activityRules).toEqual([]);

    const s = normalizeState({
      tasks: [{
        id: "t1",
        entries: [
          { id: "e1", start: 10, end: 20, source: "timer", note: "kept" },
          { id: "e2", start: 30, end: 40, source: "by fax" },
          { id: "e3", start: 20, end: 10 },
          { start: 1, end: 2 },
          "e5",
        ],
      }],
      logs: {
        "2026-03-05": {
          date: "2026-03-05",
          sliceEdits: {
            u_1: { start: 10, end: 20, app: "Code", title: "a", category: "coding", cuts: [15], pieces: [{ taskId: "t1", deleted: "yes" }, { category: "chat", projectId: "" }] },
            u_2: { start: 10, end: 20, cuts: [15], pieces: [{}] },
            u_3: { start: 10, end: 20, cuts: [25], pieces: [{}, {}] },
            u_4: { start: 10, end: 20, cuts: [10], pieces: [{}], category: "whatever" },
          },
        },
      },
      settings: {
        activityRules: [
          { field: "app", contains: " postman ", category: "coding" },
          { field: "title", contains: "", category: "doc" },
          { field: "path", contains: "x", category: "doc" },
          { field: "title", contains: "周会", category: "idle" },
          { field: "title", contains: "周会", category: "meeting" },
        ],
      },
    }, NOW);
    expect(s.tasks[0].entries).toEqual([
      { id: "e1", start: 10, end: 20, source: "timer", note: "kept" },
      { id: "e2", start: 30, end: 40, source: "manual" },
    ]);
    expect(s.logs["2026-03-05"].sliceEdits).toEqual({
      u_1: { start: 10, end: 20, app: "Code", title: "a", category: "coding", cuts: [15], pieces: [{ taskId: "t1" }, { category: "chat", projectId: null }] },
      u_4: { start: 10, end: 20, app: "", title: "", category: "other", cuts: [10], pieces: [{}] },
    });
    expect(s.settings.activityRules).toEqual([
      { field: "app", contains: "postman", category: "coding" },
      { field: "title", contains: "周会", category: "meeting" },
    ]);
  });
});
