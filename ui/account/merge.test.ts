import { describe, expect, it } from "vitest";
import { createDefaultState, type AppState, type Task } from "../state/document";
import { bookWith, markOf, syncOf, type RecordMark } from "../state/syncBook";
import { toCloud } from "./mapping";
import { canonicalText, compareVersions, mergePull } from "./merge";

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

describe("pull and merge by record type", () => {
  it("applies the rule of each record type and counts what it changed", () => {
    const cases: { name: string; pulled: Record<string, unknown[]>; count: number; check: (s: AppState) => void }[] = [
      { name: "a task changed on the service replaces one not changed here since", pulled: { tasks: [cloudTask("t_old", 101, "云端")] }, count: 1,
        check: (s) => expect(s.tasks.map((t) => t.title)).toEqual(["云端", "本地新"]) },
      { name: "the local clock is not compared: a task here with a later updatedAt but no change since still takes the service's",
        pulled: { tasks: [cloudTask("t_new", 299, "云端")] }, count: 1,
        check: (s) => expect(s.tasks.map((t) => t.title)).toEqual(["本地旧", "云端"]) },
      { name: "a new task is appended", pulled: { tasks: [cloudTask("t_x", 1, "新来的")] }, count: 1,
        check: (s) => expect(s.tasks.map((t) => t.id)).toEqual(["t_old", "t_new", "t_x"]) },
      { name: "a deleted log is ignored",
        pulled: { logs: [{ id: `log_2026-03-05`, log_date: "2026-03-05", deleted: true }] }, count: 0,
        check: (s) => expect(Object.keys(s.logs)).toEqual(["2026-03-05"]) },
      { name: "a deleted sticky that exists is removed and counts; one that does not, does not",
        pulled: { stickies: [{ id: "st_1", deleted: true, update_time: 10 }, { id: "st_gone", deleted: true, update_time: 10 }] }, count: 1,
        check: (s) => expect(s.stickies).toEqual([]) },
      { name: "deleted tasks, notes, projects and groups go too",
        pulled: { tasks: [{ id: "t_old", deleted: true, update_time: 10 }], notes: [{ id: "n_1", deleted: true, update_time: 10 }], projects: [{ id: "p_1", deleted: true, update_time: 10 }], groups: [{ id: "g_1", deleted: true, update_time: 10 }] },
        count: 4, check: (s) => expect([s.tasks.length, s.notes.length, s.projects.length, s.groups.length]).toEqual([1, 0, 0, 0]) },
      { name: "deleted sessions and weekly reports are ignored",
        pulled: { sessions: [{ id: "f_1", deleted: true }], weeks: [{ id: "week_2026-03-02", week_key: "2026-03-02", deleted: true }] }, count: 0,
        check: (s) => expect([s.sessions.length, s.weeklyLogs["2026-03-02"]]).toEqual([1, "周报"]) },
      { name: "records equal to the local ones neither change nor count, whatever their type",
        pulled: {
          projects: [toCloud("project", local().projects[0])], groups: [toCloud("group", local().groups[0])],
          notes: [{ ...toCloud("note", local().notes[0]), create_time: 5 }],
          stickies: [{ ...toCloud("sticky", local().stickies[0]), create_time: 5, update_time: 5 }],
          logs: [toCloud("log", local().logs["2026-03-05"])],
          sessions: [toCloud("session", local().sessions[0])], weeks: [toCloud("week", { key: "2026-03-02", content: "周报" })],
        },
        count: 0, check: (s) => expect(s.notes).toEqual(local().notes) },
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
      if (c.count === 0) expect(merged.state.tasks, `${c.name}: nothing copied`).toBe(before.tasks);
      c.check(merged.state);
      expect(JSON.stringify(before), `${c.name}: the document itself is untouched`).toBe(frozen);
    }
  });
});

/** A sticky here, with its mark in the sync book. */
function withSticky(content: string, mark: RecordMark | null, present = true): AppState {
  const s = createDefaultState(T0);
  const stickies = present ? [{ id: "st_1", content, color: "green" as const, pinned: false, createdAt: 1, updatedAt: 1 }] : [];
  return { ...s, stickies, sync: bookWith(mark ? { "sticky:st_1": mark } : {}, { account: "7", seq: 10 }) };
}
const pulledSticky = (content: string, updateTime: number, editTime?: number) => ({
  id: "st_1", content, color: "green", pinned: false, create_time: 1, update_time: updateTime, deleted: false,
  ...(editTime === undefined ? {} : { edit_time: editTime }),
});
const pulledDeletion = (updateTime: number, editTime?: number) => ({ id: "st_1", create_time: 1, update_time: updateTime, deleted: true, ...(editTime === undefined ? {} : { edit_time: editTime }) });

describe("the rule: the later edit wins, on the service's clock", () => {
  it("decides each conflict and keeps the outbox right", () => {
    const cases: { name: string; local: AppState; pulled: object; count: number; requeued: number; content: string | null; mark: RecordMark }[] = [
      { name: "the version last seen is passed over", local: withSticky("这里", { seen: 50, edited: 40 }),
        pulled: pulledSticky("别处", 50, 40), count: 0, requeued: 0, content: "这里", mark: { seen: 50, edited: 40 } },
      { name: "a waiting change later than the service's version stays and waits",
        local: withSticky("这里改的", { seen: 50, edited: 200, queued: 3 }),
        pulled: pulledSticky("别处改的", 300, 100), count: 0, requeued: 0, content: "这里改的", mark: { seen: 300, edited: 200, queued: 3 } },
      { name: "a waiting change older than the service's version gives way and leaves the outbox",
        local: withSticky("这里改的", { seen: 50, edited: 200, queued: 3 }),
        pulled: pulledSticky("别处改的", 300, 250), count: 1, requeued: 0, content: "别处改的", mark: { seen: 300, edited: 250 } },
      { name: "an older edit that reached the service last is overruled: ours goes again",
        local: withSticky("这里", { seen: 50, edited: 200 }),
        pulled: pulledSticky("旧的", 400, 150), count: 0, requeued: 1, content: "这里", mark: { seen: 400, edited: 200, queued: 11 } },
      { name: "without an edit time the service's time counts", local: withSticky("这里", { seen: 50, edited: 200 }),
        pulled: pulledSticky("别处", 400), count: 1, requeued: 0, content: "别处", mark: { seen: 400, edited: 400 } },
      { name: "the same version under a new service time: nothing changes, the wait is over",
        local: withSticky("一样", { edited: 200, queued: 4 }),
        pulled: pulledSticky("一样", 260, 200), count: 0, requeued: 0, content: "一样", mark: { seen: 260, edited: 200 } },
      { name: "the same content with an earlier time on the service: ours goes again, so the service holds the later time",
        local: withSticky("一样", { seen: 50, edited: 300 }),
        pulled: pulledSticky("一样", 260, 200), count: 0, requeued: 1, content: "一样", mark: { seen: 260, edited: 300, queued: 11 } },
      { name: "…but from a service that keeps no edit times the same content is the same version",
        local: withSticky("一样", { seen: 50, edited: 300, queued: 4 }),
        pulled: pulledSticky("一样", 260), count: 0, requeued: 0, content: "一样", mark: { seen: 260, edited: 260 } },
      { name: "a deletion later than the edit here removes the record",
        local: withSticky("这里", { seen: 50, edited: 200 }),
        pulled: pulledDeletion(300, 250), count: 1, requeued: 0, content: null, mark: { seen: 300, edited: 250, gone: true } },
      { name: "a deletion older than the edit here does not, and the edit goes again",
        local: withSticky("这里", { seen: 50, edited: 200, queued: 2 }),
        pulled: pulledDeletion(300, 150), count: 0, requeued: 0, content: "这里", mark: { seen: 300, edited: 200, queued: 2 } },
      { name: "a deletion here later than the service's edit stays, and goes again",
        local: withSticky("", { seen: 50, edited: 300, gone: true }, false),
        pulled: pulledSticky("别处", 400, 200), count: 0, requeued: 1, content: null, mark: { seen: 400, edited: 300, gone: true, queued: 11 } },
      { name: "an edit later than the deletion here brings the record back",
        local: withSticky("", { seen: 50, edited: 100, gone: true }, false),
        pulled: pulledSticky("别处", 400, 200), count: 1, requeued: 0, content: "别处", mark: { seen: 400, edited: 200 } },
      { name: "at equal times the kept record wins over the deletion",
        local: withSticky("这里", { seen: 50, edited: 200 }),
        pulled: pulledDeletion(300, 200), count: 0, requeued: 1, content: "这里", mark: { seen: 300, edited: 200, queued: 11 } },
      { name: "at equal times the greater content wins", local: withSticky("a", { seen: 50, edited: 200 }),
        pulled: pulledSticky("b", 300, 200), count: 1, requeued: 0, content: "b", mark: { seen: 300, edited: 200 } },
      { name: "…from either side", local: withSticky("b", { seen: 50, edited: 200 }),
        pulled: pulledSticky("a", 300, 200), count: 0, requeued: 1, content: "b", mark: { seen: 300, edited: 200, queued: 11 } },
      { name: "a record never marked here counts as edited at 0", local: withSticky("这里", null),
        pulled: pulledSticky("别处", 300, 1), count: 1, requeued: 0, content: "别处", mark: { seen: 300, edited: 1 } },
      { name: "a deletion of a record never here is remembered", local: withSticky("", null, false),
        pulled: pulledDeletion(300, 100), count: 0, requeued: 0, content: null, mark: { seen: 300, edited: 100, gone: true } },
    ];
    for (const c of cases) {
      const merged = mergePull(c.local, { stickies: [c.pulled] });
      expect([merged.count, merged.requeued], c.name).toEqual([c.count, c.requeued]);
      expect(merged.state.stickies.map((x) => x.content)[0] ?? null, c.name).toBe(c.content);
      expect(markOf(syncOf(merged.state), "sticky:st_1"), c.name).toEqual(c.mark);
      if (c.count === 0) expect(merged.state.stickies, `${c.name}: the list is not copied`).toBe(c.local.stickies);
    }
  });

  it("a pull that changes nothing gives the same document back", () => {
    const s = withSticky("这里", { seen: 50, edited: 40 });
    expect(mergePull(s, { stickies: [pulledSticky("别处", 50, 40)], tasks: [] }).state).toBe(s);
  });

  it("orders versions the same way from both sides", () => {
    const v = (edited: number, gone: boolean, text = "") => ({ edited, gone, text: () => text });
    const pairs = [[v(1, false), v(2, false)], [v(2, true), v(2, false)], [v(2, false, "a"), v(2, false, "b")], [v(3, true), v(4, true)]];
    for (const [older, newer] of pairs) {
      expect(compareVersions(newer, older)).toBeGreaterThan(0);
      expect(compareVersions(older, newer)).toBeLessThan(0);
    }
    expect(compareVersions(v(2, true), v(2, true))).toBe(0);
    expect(canonicalText({ b: [1, { d: 2, c: null }], a: "x", u: undefined })).toBe('{"a":"x","b":[1,{"c":null,"d":2}]}');
  });
});
