import { beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { createDefaultState, type AppState, type FocusSession } from "./document";
import { Store } from "./store";
import { overtimeMinutes, type RecordType } from "./operations";

const START = new Date(2026, 2, 5, 9, 0).getTime();
const TODAY = "2026-03-05";
const MIN = 60_000;

let now: number;
let writes: AppState[];
let sync: { push: Mock<(type: RecordType, record: unknown) => void>; remove: Mock<(type: RecordType, id: string) => void> };
let store: Store;

function make(initial: AppState = createDefaultState(START), readOnly = false): Store {
  return new Store({ initial, readOnly, clock: () => now, write: (s) => writes.push(s), sync });
}

function task(id: string) {
  return store.state.tasks.find((t) => t.id === id)!;
}

beforeEach(() => {
  now = START;
  writes = [];
  sync = { push: vi.fn<(type: RecordType, record: unknown) => void>(), remove: vi.fn<(type: RecordType, id: string) => void>() };
  store = make();
});

describe("tasks and the timer", () => {
  it("addTask fills its defaults and pushes the task", () => {
    const id = store.ops.addTask({ title: "  写周报 ", planDate: TODAY, status: "done" });
    expect(task(id)).toMatchObject({ title: "写周报", status: "done", doneAt: null, priority: 2, spentMin: 0, createdAt: START, updatedAt: START, projectId: null, groupId: null, isTop3: false, estimateMin: null });
    expect(store.state.running).toBeNull();
    expect(sync.push).toHaveBeenCalledWith("task", task(id));
    expect(writes).toHaveLength(1);
  });

  it("switching timers banks the old task's minutes and leaves it doing", () => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY });
    const b = store.ops.addTask({ title: "B", planDate: TODAY });
    store.ops.startTimer(a);
    now += 25.5 * MIN;
    store.ops.startTimer(b);
    expect(task(a)).toMatchObject({ spentMin: 25.5, status: "doing", updatedAt: now });
    expect(task(b).status).toBe("doing");
    expect(store.state.running).toEqual({ taskId: b, startedAt: now });
    // A's banked minutes are a change of A: both tasks go to the cloud.
    expect(sync.push.mock.calls.slice(-2)).toEqual([["task", task(a)], ["task", task(b)]]);
  });

  it.each(["done", "todo", "postponed"] as const)("setStatus %s on another task leaves the running timer alone", (status) => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY });
    const c = store.ops.addTask({ title: "C", planDate: TODAY });
    store.ops.startTimer(a);
    now += 10 * MIN;
    store.ops.setStatus(c, status);
    expect(store.state.running).toEqual({ taskId: a, startedAt: START });
    expect(task(a)).toMatchObject({ spentMin: 0, status: "doing" });
    expect(task(c)).toMatchObject({ status, doneAt: status === "done" ? now : null });
    expect(sync.push).toHaveBeenLastCalledWith("task", task(c));
  });

  it.each(["done", "todo", "postponed"] as const)("setStatus %s on the running task stops its timer and banks it", (status) => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY });
    store.ops.startTimer(a);
    now += 10 * MIN;
    store.ops.setStatus(a, status);
    expect(store.state.running).toBeNull();
    expect(task(a)).toMatchObject({ spentMin: 10, status, updatedAt: now });
    expect(sync.push).toHaveBeenLastCalledWith("task", task(a));
  });

  it("setStatus to doing neither starts nor stops the timer", () => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY });
    const b = store.ops.addTask({ title: "B", planDate: TODAY });
    store.ops.startTimer(a);
    store.ops.setStatus(b, "doing");
    expect(store.state.running?.taskId).toBe(a);
  });

  it("removing the running task drops its time; removing another keeps the timer", () => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY });
    const b = store.ops.addTask({ title: "B", planDate: TODAY });
    store.ops.startTimer(a);
    now += 5 * MIN;
    store.ops.removeTask(b);
    expect(store.state.running?.taskId).toBe(a);
    store.ops.removeTask(a);
    expect(store.state.running).toBeNull();
    expect(store.state.tasks).toEqual([]);
    expect(sync.remove).toHaveBeenCalledWith("task", a);
  });

  it("postponing twice counts two and keeps the plan date", () => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY });
    store.ops.setStatus(a, "done");
    store.ops.setStatus(a, "postponed");
    store.ops.setStatus(a, "postponed");
    expect(task(a)).toMatchObject({ postponeCount: 2, planDate: TODAY, status: "postponed", doneAt: null });
  });

  it("stopTimer folds and keeps doing; pushes only when the task exists", () => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY });
    store.ops.startTimer(a);
    now += 3 * MIN;
    sync.push.mockClear();
    store.ops.stopTimer();
    expect(task(a)).toMatchObject({ spentMin: 3, status: "doing" });
    expect(sync.push).toHaveBeenCalledTimes(1);
    sync.push.mockClear();
    store.ops.startTimer("missing");
    expect(store.state.running?.taskId).toBe("missing");
    store.ops.stopTimer();
    expect(store.state.running).toBeNull();
    expect(sync.push).not.toHaveBeenCalled();
  });

  it("an unknown id changes nothing and pushes nothing", () => {
    const before = store.state;
    store.ops.updateTask("nope", { title: "x" });
    store.ops.setStatus("nope", "done");
    store.ops.toggleSubtask("nope", "s");
    expect(store.state).toBe(before);
    expect(sync.push).not.toHaveBeenCalled();
  });

  it("subtasks: empty titles are ignored, toggles flip, and each change is a change of the task", () => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY });
    now += MIN;
    store.ops.addSubtask(a, "   ");
    expect(task(a).subtasks).toEqual([]);
    store.ops.addSubtask(a, " 第一步 ");
    const sub = task(a).subtasks[0];
    expect(sub).toMatchObject({ title: "第一步", done: false });
    expect(task(a).updatedAt).toBe(START + MIN);
    now += MIN;
    store.ops.toggleSubtask(a, sub.id);
    expect(task(a).subtasks[0].done).toBe(true);
    expect(task(a).updatedAt).toBe(START + 2 * MIN);
    const before = store.state;
    const written = writes.length;
    sync.push.mockClear();
    store.ops.toggleSubtask(a, "sub_missing");
    expect(store.state).toBe(before);
    expect(writes).toHaveLength(written);
    expect(sync.push).not.toHaveBeenCalled();
  });

  it("setTop3 touches only the tasks of that day", () => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY, isTop3: true });
    const b = store.ops.addTask({ title: "B", planDate: TODAY });
    const c = store.ops.addTask({ title: "C", planDate: "2026-03-06", isTop3: true });
    const d = store.ops.addTask({ title: "D", planDate: TODAY });
    sync.push.mockClear();
    now += MIN;
    store.ops.setTop3(TODAY, [b]);
    expect([task(a).isTop3, task(b).isTop3, task(c).isTop3, task(d).isTop3]).toEqual([false, true, true, false]);
    // A and B changed and are sent with a new updatedAt; D kept its mark and is neither copied nor sent.
    expect(sync.push.mock.calls.map(([, r]) => (r as { id: string }).id)).toEqual([a, b]);
    expect([task(a).updatedAt, task(b).updatedAt, task(d).updatedAt]).toEqual([START + MIN, START + MIN, START]);
    const before = store.state;
    store.ops.setTop3(TODAY, [b]);
    expect(store.state).toBe(before);
  });
});

describe("day records", () => {
  it("clockIn twice keeps the first time", () => {
    store.ops.clockIn(TODAY);
    const first = store.state;
    now += 30 * MIN;
    store.ops.clockIn(TODAY);
    expect(store.state).toBe(first);
    expect(store.state.logs[TODAY].clockIn).toBe(START);
  });

  it("clockOut twice keeps the second time and its overtime", () => {
    now = new Date(2026, 2, 5, 18, 20).getTime();
    store.ops.clockOut(TODAY);
    now = new Date(2026, 2, 5, 19, 47, 50).getTime();
    store.ops.clockOut(TODAY);
    expect(store.state.logs[TODAY]).toMatchObject({ clockOut: now, overtimeMin: 107 });
    now = new Date(2026, 2, 5, 17, 30).getTime();
    store.ops.clockOut(TODAY);
    expect(store.state.logs[TODAY].overtimeMin).toBe(0);
  });

  it("generateDaily replaces a whitespace log; clockOut keeps it", () => {
    store.ops.addTask({ title: "核对清单", planDate: TODAY, status: "done" });
    store.ops.saveLog(TODAY, { finalSummary: "   " });
    store.ops.clockOut(TODAY);
    expect(store.state.logs[TODAY].finalSummary).toBe("   ");
    expect(store.state.logs[TODAY].autoSummary).toBe("我的2026年3月5日工作计划\n\n一、其他工作\n  1. 核对清单（已完成）；");
    store.ops.generateDaily(TODAY);
    expect(store.state.logs[TODAY].finalSummary).toBe(store.state.logs[TODAY].autoSummary);
    store.ops.saveLog(TODAY, { finalSummary: "我自己写的" });
    store.ops.generateDaily(TODAY);
    expect(store.state.logs[TODAY].finalSummary).toBe("我自己写的");
  });

  it("writes into a day without a record from an empty day record", () => {
    store.ops.saveLog("2026-01-01", { energy: 4 });
    expect(store.state.logs["2026-01-01"]).toMatchObject({ date: "2026-01-01", energy: 4, finalSummary: "", overtimeMin: 0 });
  });

  it("the 2001st session pushes the oldest out", () => {
    for (let i = 0; i < 2001; i++) {
      const s: FocusSession = { id: `f_${i}`, taskId: null, durationMin: 25, startedAt: i, endedAt: i + 1, interruptions: 0 };
      store.ops.addSession(s);
    }
    expect(store.state.sessions).toHaveLength(2000);
    expect(store.state.sessions[0].id).toBe("f_2000");
    expect(store.state.sessions.at(-1)!.id).toBe("f_1");
  });

  it("saveWeeklyLog pushes the key and the text", () => {
    store.ops.saveWeeklyLog("2026-03-02", "周报");
    expect(store.state.weeklyLogs["2026-03-02"]).toBe("周报");
    expect(sync.push).toHaveBeenCalledWith("week", { key: "2026-03-02", content: "周报" });
  });
});

describe("notes and stickies", () => {
  it("addNote trims and ignores blanks; newest first", () => {
    store.ops.addNote("  ");
    expect(store.state.notes).toEqual([]);
    store.ops.addNote(" one ");
    store.ops.addNote("two");
    expect(store.state.notes.map((n) => n.content)).toEqual(["two", "one"]);
    expect(store.state.notes[0].taskId).toBeNull();
  });

  it("addSticky keeps the content as passed and puts it first", () => {
    store.ops.addSticky("a");
    const id = store.ops.addSticky(" b ", "lemon");
    expect(store.state.stickies[0]).toMatchObject({ id, content: " b ", color: "lemon", pinned: false });
    now += MIN;
    store.ops.updateSticky(id, { pinned: true });
    expect(store.state.stickies[0]).toMatchObject({ pinned: true, updatedAt: now });
  });
});

describe("projects and categories", () => {
  it("removing a category keeps the other orders' gaps and clears it everywhere", () => {
    store.ops.addGroup("信息化", "#6ba348");
    store.ops.addGroup("宣传", "#58ad7d");
    store.ops.addGroup("后勤", "#6ea6bf");
    const [g0, g1, g2] = store.state.groups.map((g) => g.id);
    store.ops.addProject("门户", "#6ba348", [g0, g1]);
    const p = store.state.projects[0].id;
    const t = store.ops.addTask({ title: "x", planDate: TODAY, groupId: g1, projectId: p });
    sync.push.mockClear();
    store.ops.removeGroup(g1);
    expect(store.state.groups.map((g) => [g.id, g.order])).toEqual([[g0, 0], [g2, 2]]);
    expect(store.state.projects[0].groupIds).toEqual([g0]);
    expect(task(t).groupId).toBeNull();
    expect(sync.remove).toHaveBeenCalledWith("group", g1);
    expect(sync.push.mock.calls.map((c) => c[0])).toEqual(["project", "task"]);
    store.ops.addGroup("新", "#6ba348");
    expect(store.state.groups.at(-1)!.order).toBe(2);
  });

  it("removing a project frees its tasks but keeps their category", () => {
    store.ops.addProject("P", "#6ba348");
    const p = store.state.projects[0].id;
    const t = store.ops.addTask({ title: "x", planDate: TODAY, projectId: p, groupId: "g" });
    store.ops.removeProject(p);
    expect(task(t)).toMatchObject({ projectId: null, groupId: "g" });
  });

  it("blank names are ignored", () => {
    store.ops.addGroup("  ", "#6ba348");
    store.ops.addProject("", "#6ba348");
    expect(store.state.groups).toEqual([]);
    expect(store.state.projects).toEqual([]);
    expect(writes).toHaveLength(0);
  });
});

describe("whole documents", () => {
  it("import of a text whose tasks is an object fails and changes nothing", () => {
    store.ops.addTask({ title: "keep", planDate: TODAY });
    const before = store.state;
    expect(store.ops.importState(JSON.stringify({ tasks: { a: 1 } }))).toBe(false);
    expect(store.ops.importState("not json")).toBe(false);
    expect(store.ops.importState("null")).toBe(false);
    expect(store.ops.importState(JSON.stringify({ projects: [] }))).toBe(false);
    expect(store.ops.importState(JSON.stringify({ tasks: [], groups: {} }))).toBe(false);
    expect(store.state).toBe(before);
  });

  it("import with empty tasks succeeds and fills the rest with defaults", () => {
    expect(store.ops.importState(JSON.stringify({ tasks: [] }))).toBe(true);
    expect(store.state.tasks).toEqual([]);
    expect(Object.keys(store.state.logs)).toEqual([TODAY]);
    expect(store.state.settings.monthlySalary).toBe(12000);
    expect(sync.push).not.toHaveBeenCalled();
  });

  it("reset keeps settings, empties everything else and writes at once", () => {
    store.ops.updateSettings({ ownerName: "小禾", monthlySalary: 9000, theme: "dark", cityName: "北京", waterEveryMin: 30 });
    store.ops.addTask({ title: "x", planDate: TODAY });
    store.ops.startTimer(store.state.tasks[0].id);
    store.ops.addSticky("s");
    store.ops.clockIn(TODAY);
    now += 24 * 60 * MIN;
    const written = writes.length;
    store.ops.reset();
    expect(writes).toHaveLength(written + 1);
    expect(store.state.settings).toMatchObject({ ownerName: "小禾", monthlySalary: 9000, theme: "dark", cityName: "北京", waterEveryMin: 30 });
    expect(store.state).toMatchObject({ tasks: [], stickies: [], running: null, notes: [], sessions: [], weeklyLogs: {} });
    expect(Object.keys(store.state.logs)).toEqual(["2026-03-06"]);
    expect(store.state.logs["2026-03-06"].clockIn).toBeNull();
  });

  it("settings changes send nothing to the cloud", () => {
    store.ops.updateSettings({ theme: "dark" });
    store.ops.setWorkEndHour(20);
    expect(store.state.settings.workEndHour).toBe(20);
    expect(sync.push).not.toHaveBeenCalled();
  });

  it("a read-only store never writes; follow() takes another window's document without writing", () => {
    const ro = make(createDefaultState(START), true);
    ro.ops.addTask({ title: "x", planDate: TODAY });
    ro.persist();
    expect(writes).toHaveLength(0);
    const other = createDefaultState(START);
    const seen: AppState[] = [];
    store.subscribe((s) => seen.push(s));
    store.follow(other);
    expect(store.state).toBe(other);
    expect(seen).toEqual([other]);
    expect(writes).toHaveLength(0);
  });

  it("operations apply in order, each on the previous result, and never change records in place", () => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY });
    const oldTask = task(a);
    const oldState = store.state;
    store.ops.updateTask(a, { title: "A2" });
    store.ops.setStatus(a, "done");
    expect(task(a)).toMatchObject({ title: "A2", status: "done" });
    expect(oldTask.title).toBe("A");
    expect(oldState.tasks[0]).toBe(oldTask);
  });
});

describe("overtime", () => {
  const at = (y: number, mo: number, d: number, h: number, m = 0) => new Date(y, mo - 1, d, h, m).getTime();
  it.each([
    ["before the end hour", at(2026, 3, 5, 17, 30), 18, "2026-03-05", 0],
    ["at the end hour", at(2026, 3, 5, 18, 0), 18, "2026-03-05", 0],
    ["past the end hour", at(2026, 3, 5, 19, 47), 18, "2026-03-05", 107],
    ["with an end hour of 24, just before midnight", at(2026, 3, 5, 23, 59), 24, "2026-03-05", 0],
    ["after midnight, for the day before", at(2026, 3, 6, 0, 10), 18, "2026-03-05", 370],
    ["after midnight on New Year, for the old year's last day", at(2027, 1, 1, 0, 30), 18, "2026-12-31", 390],
    ["after midnight, for the day begun", at(2026, 3, 6, 0, 10), 18, "2026-03-06", 0],
  ])("%s", (_name, clockOut, endHour, key, minutes) => {
    expect(overtimeMinutes(clockOut, endHour, key)).toBe(minutes);
  });
});
