import { describe, expect, it } from "vitest";
import { createDefaultState, type AppState, type Task } from "../state/document";
import { toCloud } from "./mapping";
import { mergePull } from "./merge";

const T0 = new Date(2026, 2, 5, 9).getTime();

function taskOf(id: string, updatedAt: number, title = id): Task {
  return {
    id, projectId: null, groupId: null, title, note: "", status: "todo", priority: 2, isTop3: false, planDate: "2026-03-05",
    estimateMin: null, spentMin: 0, postponeCount: 0, createdAt: 1, updatedAt, doneAt: null, subtasks: [],
  };
}

function local(): AppState {
  const s = createDefaultState(T0);
  return {
    ...s,
    tasks: [taskOf("t_old", 100, "本地旧"), taskOf("t_new", 300, "本地新")],
    projects: [{ id: "p_1", name: "官网", color: "#6ba348", archived: false, groupIds: [] }],
    groups: [{ id: "g_1", name: "开发", color: "#58ad7d", order: 0 }],
    notes: [{ id: "n_1", content: "记", taskId: null, createdAt: 5 }],
    stickies: [{ id: "st_1", content: "贴", color: "green", pinned: false, createdAt: 5, updatedAt: 5 }],
    sessions: [{ id: "f_1", taskId: null, durationMin: 25, startedAt: 1, endedAt: 2, interruptions: 0 }],
    weeklyLogs: { "2026-03-02": "周报" },
  };
}

const cloudTask = (id: string, updateTime: number, title: string) => ({ ...toCloud("task", taskOf(id, 0, title)), update_time: updateTime });

describe("pull and merge", () => {
  it("applies the rule of each record type and counts what it changed", () => {
    const cases: { name: string; pulled: Record<string, unknown[]>; count: number; check: (s: AppState) => void }[] = [
      { name: "a newer task replaces the local one", pulled: { tasks: [cloudTask("t_old", 101, "云端")] }, count: 1,
        check: (s) => expect(s.tasks.map((t) => t.title)).toEqual(["云端", "本地新"]) },
      { name: "a task not newer than the local one neither changes nor counts",
        pulled: { tasks: [cloudTask("t_new", 300, "云端"), cloudTask("t_old", 99, "云端")] }, count: 0,
        check: (s) => expect(s.tasks.map((t) => t.title)).toEqual(["本地旧", "本地新"]) },
      { name: "a new task is appended", pulled: { tasks: [cloudTask("t_x", 1, "新来的")] }, count: 1,
        check: (s) => expect(s.tasks.map((t) => t.id)).toEqual(["t_old", "t_new", "t_x"]) },
      { name: "a deleted log is ignored",
        pulled: { logs: [{ id: `log_2026-03-05`, log_date: "2026-03-05", deleted: true }] }, count: 0,
        check: (s) => expect(Object.keys(s.logs)).toEqual(["2026-03-05"]) },
      { name: "a deleted sticky that exists is removed and counts; one that does not, does not",
        pulled: { stickies: [{ id: "st_1", deleted: true }, { id: "st_gone", deleted: true }] }, count: 1,
        check: (s) => expect(s.stickies).toEqual([]) },
      { name: "deleted tasks, notes, projects and groups go too",
        pulled: { tasks: [{ id: "t_old", deleted: true }], notes: [{ id: "n_1", deleted: true }], projects: [{ id: "p_1", deleted: true }], groups: [{ id: "g_1", deleted: true }] },
        count: 4, check: (s) => expect([s.tasks.length, s.notes.length, s.projects.length, s.groups.length]).toEqual([1, 0, 0, 0]) },
      { name: "deleted sessions and weekly reports are ignored",
        pulled: { sessions: [{ id: "f_1", deleted: true }], weeks: [{ id: "week_2026-03-02", week_key: "2026-03-02", deleted: true }] }, count: 0,
        check: (s) => expect([s.sessions.length, s.weeklyLogs["2026-03-02"]]).toEqual([1, "周报"]) },
      { name: "records equal to the local ones still count for projects, groups, notes, stickies and logs",
        pulled: {
          projects: [toCloud("project", local().projects[0])], groups: [toCloud("group", local().groups[0])],
          notes: [{ ...toCloud("note", local().notes[0]), create_time: 5 }],
          stickies: [{ ...toCloud("sticky", local().stickies[0]), create_time: 5, update_time: 5 }],
          logs: [toCloud("log", local().logs["2026-03-05"])],
          sessions: [toCloud("session", local().sessions[0])], weeks: [toCloud("week", { key: "2026-03-02", content: "周报" })],
        },
        count: 5, check: (s) => expect(s.notes).toEqual(local().notes) },
      { name: "new notes and stickies go first, new projects and groups last, a new session is appended",
        pulled: { notes: [{ id: "n_2", content: "新" }], stickies: [{ id: "st_2" }], projects: [{ id: "p_2" }], groups: [{ id: "g_2" }], sessions: [{ id: "f_2" }] },
        count: 5, check: (s) => expect([s.notes[0].id, s.stickies[0].id, s.projects[1].id, s.groups[1].id, s.sessions[1].id]).toEqual(["n_2", "st_2", "p_2", "g_2", "f_2"]) },
      { name: "a changed weekly report is stored; a log without a date is not",
        pulled: { weeks: [{ id: "week_2026-03-09", week_key: "2026-03-09", content: "下周" }, { id: "week_", week_key: "", content: "无" }], logs: [{ id: "log_" }] },
        count: 1, check: (s) => expect(s.weeklyLogs).toEqual({ "2026-03-02": "周报", "2026-03-09": "下周" }) },
      { name: "records without an id, unknown keys and non-arrays are skipped",
        pulled: { tasks: [{ title: "无名" }, { id: "" }, null], moods: [{ id: "m" }], notes: "n" as unknown as unknown[] }, count: 0,
        check: (s) => expect(s.tasks).toHaveLength(2) },
    ];
    for (const c of cases) {
      const before = local();
      const frozen = JSON.stringify(before);
      const merged = mergePull(before, c.pulled);
      expect(merged.count, c.name).toBe(c.count);
      c.check(merged.state);
      expect(JSON.stringify(before), `${c.name}: the document itself is untouched`).toBe(frozen);
    }
  });
});
