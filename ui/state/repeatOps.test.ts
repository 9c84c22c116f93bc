import { describe, expect, it, vi } from "vitest";
import { createDefaultState, type AppState } from "./document";
import { occurrenceId, type RepeatRule } from "./repeat";
import { Store } from "./store";
import { DERIVED_EDIT, marksOf, syncOf } from "./syncBook";

/** Thursday 5 March 2026, 09:00. */
const START = new Date(2026, 2, 5, 9, 0).getTime();
const DAY = 86_400_000;
const workdays: RepeatRule = { kind: "workdays", weekdays: [], monthDay: 1, every: 1, start: "2026-03-05", skipHolidays: true };

function make(initial: AppState = createDefaultState(START)) {
  const clock = { now: START };
  const push = vi.fn();
  const store = new Store({ initial, clock: () => clock.now, sync: { push, remove: vi.fn() } });
  return { store, clock, push };
}

describe("the store's repeating tasks", () => {
  it("a new series is on no day, and its occurrence of today comes at once, as a derived record", () => {
    const { store, push } = make();
    const id = store.ops.addSeries({ title: " 写日报 ", planDate: "", due: { date: "2026-03-05", time: "17:30" }, subtasks: [{ id: "s1", title: "提纲", done: true }] }, workdays);
    const series = store.state.tasks.find((t) => t.id === id)!;
    expect(series).toMatchObject({ title: "写日报", planDate: "", repeat: workdays, due: { date: "", time: "17:30" }, subtasks: [{ done: false }] });
    const today = store.state.tasks.find((t) => t.id === occurrenceId(id, "2026-03-05"))!;
    expect(today).toMatchObject({ planDate: "2026-03-05", due: { date: "2026-03-05", time: "17:30" }, series: { id, day: "2026-03-05" } });
    expect(push.mock.calls.map((c) => c[1].id)).toEqual([id, today.id]);
    const marks = marksOf(syncOf(store.state));
    expect(marks[`task:${today.id}`].edited).toBe(DERIVED_EDIT);
    expect(marks[`task:${id}`].edited).toBe(START);
  });

  it("finishing or deleting one occurrence leaves the series; the next comes on its day, the deleted one never again", () => {
    const { store, clock } = make();
    const id = store.ops.addSeries({ title: "写日报", planDate: "" }, workdays);
    const thursday = occurrenceId(id, "2026-03-05");
    store.ops.setStatus(thursday, "done");
    store.ops.repeatTasks();
    expect(store.state.tasks).toHaveLength(2);
    // Friday; then the weekend brings nothing, Monday its own.
    clock.now = START + DAY;
    store.ops.repeatTasks();
    const friday = occurrenceId(id, "2026-03-06");
    expect(store.state.tasks.map((t) => t.id)).toEqual([id, thursday, friday]);
    store.ops.removeTask(friday);
    clock.now = START + 3 * DAY;
    store.ops.repeatTasks();
    expect(store.state.tasks.map((t) => t.id)).toEqual([id, thursday]);
    clock.now = START + 4 * DAY;
    store.ops.repeatTasks();
    expect(store.state.tasks.map((t) => t.id)).toEqual([id, thursday, occurrenceId(id, "2026-03-09")]);
    expect(store.state.tasks.find((t) => t.id === id)!.repeat).toEqual(workdays);
  });

  it("makes a plain task the first of a series that starts after it", () => {
    const { store, clock, push } = make();
    const task = store.ops.addTask({ title: "周例会", planDate: "2026-03-05", due: { date: "2026-03-05", time: "10:00" } });
    const id = store.ops.repeatTask(task, { ...workdays, kind: "weekly", weekdays: [3] })!;
    expect(store.state.tasks.map((t) => t.id)).toEqual([task, id]);
    expect(store.state.tasks[0].series).toEqual({ id, day: "2026-03-05" });
    expect(store.state.tasks[1]).toMatchObject({ repeat: { start: "2026-03-06", weekdays: [3] }, due: { date: "", time: "10:00" } });
    expect(push).toHaveBeenLastCalledWith("task", store.state.tasks[0]);
    clock.now = START + 7 * DAY;
    store.ops.repeatTasks();
    expect(store.state.tasks.at(-1)).toMatchObject({ id: occurrenceId(id, "2026-03-12"), due: { date: "2026-03-12", time: "10:00" } });
    expect(store.ops.repeatTask(id, workdays)).toBeNull();
  });

  it("a change of the series is for the occurrences to come; a changed rule counts from today", () => {
    const { store, clock } = make();
    const id = store.ops.addSeries({ title: "写日报", planDate: "" }, { ...workdays, start: "2026-03-02" });
    const thursday = occurrenceId(id, "2026-03-05");
    store.ops.updateSeries(id, { title: "写日志", due: { date: "2026-03-05", time: "18:00" } });
    expect(store.state.tasks.find((t) => t.id === thursday)!.title).toBe("写日报");
    // Every 2 days from Monday the 2nd would have fallen on Wednesday, a day gone by: the rule
    // counts from today, whose occurrence exists, and falls next on Saturday.
    store.ops.updateSeries(id, { repeat: { ...workdays, kind: "interval", every: 2, start: "2026-03-02" } });
    const series = store.state.tasks.find((t) => t.id === id)!;
    expect(series).toMatchObject({ title: "写日志", planDate: "", due: { date: "", time: "18:00" }, repeat: { kind: "interval", start: "2026-03-05" } });
    expect(store.state.tasks.map((t) => t.id)).toEqual([id, thursday]);
    clock.now = START + 2 * DAY;
    store.ops.repeatTasks();
    expect(store.state.tasks.at(-1)).toMatchObject({ id: occurrenceId(id, "2026-03-07"), title: "写日志", due: { date: "2026-03-07", time: "18:00" } });
  });
});
