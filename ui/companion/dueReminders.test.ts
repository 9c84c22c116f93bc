import { describe, expect, it } from "vitest";
import type { Task } from "../state/document";
import { checkDue, DUE_KEY, dueNotice, duePetLine, nextRing, readDueRecord, type DueRing } from "./dueReminders";

const at = (h: number, m = 0, d = 5) => new Date(2026, 2, d, h, m).getTime();
const due = (id: string, time: string, fields: Partial<Task> = {}) =>
  ({ id, title: id, status: "todo", due: { date: "2026-03-05", time }, ...fields }) as Task;

function memory(): Storage {
  const items = new Map<string, string>();
  return {
    getItem: (k) => items.get(k) ?? null,
    setItem: (k, v) => void items.set(k, v),
    removeItem: (k) => void items.delete(k),
    clear: () => items.clear(),
    key: () => null,
    get length() {
      return items.size;
    },
  };
}

/** Checks every `stepMs` from `from` to `to` on a fake clock, as a scheduler would; what rang when. */
function run(storage: Storage, tasks: Task[], from: number, to: number, stepMs: number): [number, string[]][] {
  const heard: [number, string[]][] = [];
  for (let now = from; now <= to; now += stepMs) {
    const rang = checkDue(storage, tasks, now);
    if (rang.length) heard.push([now, rang.map((r) => r.taskId)]);
  }
  return heard;
}

describe("a reminder at the due time", () => {
  it("rings once at its time, checked every 20 s or every second", () => {
    const tasks = [due("写周报", "17:00"), due("交报销", "17:00", { status: "done" }), due("全天", "")];
    for (const step of [20_000, 1000]) {
      const storage = memory();
      readDueRecord(storage, at(16, 55));
      expect(run(storage, tasks, at(16, 55), at(17, 10), step)).toEqual([[at(17, 0), ["写周报"]]]);
    }
  });

  it("rings a time passed during a sleep once on waking, and never again", () => {
    const storage = memory();
    const tasks = [due("写周报", "17:00"), due("开会", "17:30")];
    expect(run(storage, tasks, at(16, 0), at(16, 40), 20_000)).toEqual([]);
    // Asleep from 16:40 to 18:05: the timers stop while the clock goes on.
    expect(run(storage, tasks, at(18, 5), at(19, 0), 20_000)).toEqual([[at(18, 5), ["写周报", "开会"]]]);
    // The program closed and started again next morning: nothing more.
    expect(run(storage, tasks, at(9, 0, 6), at(9, 5, 6), 20_000)).toEqual([]);
  });

  it("rings nothing that was due before the first look, nor a due time set to the past", () => {
    const storage = memory();
    const tasks = [due("早就过了", "08:00")];
    expect(run(storage, tasks, at(10, 0), at(10, 5), 20_000)).toEqual([]);
    const moved = [due("早就过了", "09:30")];
    expect(run(storage, moved, at(10, 6), at(10, 10), 20_000)).toEqual([]);
  });

  it("rings again when the due time is moved on, once per time", () => {
    const storage = memory();
    readDueRecord(storage, at(9, 0));
    expect(run(storage, [due("写周报", "10:00")], at(9, 0), at(10, 30), 20_000)).toEqual([[at(10, 0), ["写周报"]]]);
    expect(run(storage, [due("写周报", "11:00")], at(10, 30), at(11, 30), 20_000)).toEqual([[at(11, 0), ["写周报"]]]);
  });

  it("shares its record: the window that looks first rings, the other hears nothing", () => {
    const storage = memory();
    readDueRecord(storage, at(16, 0));
    const tasks = [due("写周报", "17:00")];
    expect(checkDue(storage, tasks, at(17, 0) + 3000).map((r) => r.taskId)).toEqual(["写周报"]);
    expect(checkDue(storage, tasks, at(17, 0) + 4000)).toEqual([]);
  });

  it("after the clock was set back, rings what is new and nothing twice", () => {
    const storage = memory();
    readDueRecord(storage, at(16, 0));
    expect(run(storage, [due("写周报", "17:00")], at(16, 0), at(18, 0), 60_000)).toEqual([[at(17, 0), ["写周报"]]]);
    const tasks = [due("写周报", "17:00"), due("新的", "17:20")];
    expect(run(storage, tasks, at(16, 50), at(17, 30), 60_000)).toEqual([[at(17, 20), ["新的"]]]);
  });

  it("starts afresh from an unreadable record without ringing the past", () => {
    const storage = memory();
    storage.setItem(DUE_KEY, "{oops");
    expect(checkDue(storage, [due("写周报", "09:00")], at(10, 0))).toEqual([]);
    expect(readDueRecord(storage, at(11, 0)).checkedAt).toBe(at(10, 0));
  });

  it("knows the next time that will ring", () => {
    const tasks = [due("b", "17:00"), due("a", "11:00"), due("done", "10:30", { status: "done" }), due("past", "09:00")];
    expect(nextRing(tasks, at(10, 0))).toBe(at(11, 0));
    expect(nextRing(tasks, at(17, 0))).toBeNull();
  });

  it("says one due task by its name and time, several by their names", () => {
    const r = (taskId: string, time = "17:00"): DueRing => ({ taskId, title: taskId, at: 0, time });
    expect(dueNotice([r("写周报")])).toEqual({ title: "任务到点了", text: "「写周报」17:00 截止" });
    expect(dueNotice([r("A"), r("B")])).toEqual({ title: "2 件任务到点了", text: "「A」「B」" });
    expect(dueNotice([r("A"), r("B"), r("C"), r("D")]).text).toBe("「A」「B」「C」等");
    expect(duePetLine([r("写周报", "17:30")])).toBe("「写周报」到点啦（17:30 截止），别忘了～");
    expect(duePetLine([r("A"), r("B")])).toBe("有 2 件事到点了：「A」「B」");
  });
});
