import { describe, expect, it, vi } from "vitest";
import { createDefaultState } from "../state/document";
import { occurrenceId, type RepeatRule } from "../state/repeat";
import { Store } from "../state/store";
import { markOf, syncOf } from "../state/syncBook";
import { toCloud } from "./mapping";
import { mergePull } from "./merge";

const T0 = new Date(2026, 2, 5, 9).getTime();
const HOUR = 3_600_000;
const daily: RepeatRule = { kind: "interval", weekdays: [], monthDay: 1, every: 1, start: "2026-03-01", skipHolidays: false };

/** A computer: its own store and clock (B's runs an hour ahead). */
function computer(now: number) {
  const clock = { now };
  const store = new Store({ initial: createDefaultState(T0), clock: () => clock.now, sync: { push: vi.fn(), remove: vi.fn() } });
  return { store, clock };
}

/** The service's copy of a record as a pull gives it: what the outbox sent, and when it arrived. */
const served = (record: unknown, editTime: number, updateTime: number) => ({ ...toCloud("task", record), edit_time: editTime, update_time: updateTime });

describe("repeating tasks on two computers", () => {
  it("the occurrence both make is one record, and a deletion on one is not undone by the other making it later", () => {
    const a = computer(T0);
    const b = computer(T0 + HOUR);
    const seriesId = a.store.ops.addSeries({ title: "写日报", planDate: "" }, daily);
    const series = a.store.state.tasks.find((t) => t.id === seriesId)!;
    const id = occurrenceId(seriesId, "2026-03-05");
    const made = a.store.state.tasks.find((t) => t.id === id)!;
    const aMark = markOf(syncOf(a.store.state), `task:${id}`)!;

    // B hears of the series and makes the day's occurrence itself: the same record, one version.
    b.store.ops.applyCloud(mergePull(b.store.state, { tasks: [served(series, T0, T0 + 10)] }).state);
    b.store.ops.repeatTasks();
    const pulled = mergePull(b.store.state, { tasks: [served(made, aMark.edited!, T0 + 20)] });
    expect(pulled.count).toBe(0);
    expect(markOf(syncOf(pulled.state), `task:${id}`)?.queued).toBeUndefined();

    // A deletes today's occurrence. C, a third computer an hour ahead that was off all morning,
    // makes it only now, after the deletion: the deletion still wins, and it is not made again.
    a.clock.now = T0 + 30 * 60_000;
    a.store.ops.removeTask(id);
    const tombstone = markOf(syncOf(a.store.state), `task:${id}`)!;
    const c = computer(T0 + 2 * HOUR);
    c.store.ops.applyCloud(mergePull(c.store.state, { tasks: [served(series, T0, T0 + 10)] }).state);
    expect(c.store.state.tasks.map((t) => t.id)).toEqual([seriesId]);
    c.store.ops.repeatTasks();
    expect(c.store.state.tasks.map((t) => t.id)).toEqual([seriesId, id]);
    const merged = mergePull(c.store.state, { tasks: [{ id, deleted: true, edit_time: tombstone.edited, update_time: T0 + HOUR }] });
    expect(merged.state.tasks.map((t) => t.id)).toEqual([seriesId]);
    c.store.ops.applyCloud(merged.state);
    c.store.ops.repeatTasks();
    expect(c.store.state.tasks.map((t) => t.id)).toEqual([seriesId]);

    // An edit of the occurrence made anywhere wins over the copy a rule made.
    b.store.ops.applyCloud(pulled.state);
    b.clock.now = T0 + HOUR + 5 * 60_000;
    b.store.ops.setStatus(id, "done");
    const done = b.store.state.tasks.find((t) => t.id === id)!;
    const onA = computer(T0);
    onA.store.ops.applyCloud(mergePull(onA.store.state, { tasks: [served(series, T0, T0 + 10)] }).state);
    onA.store.ops.repeatTasks();
    const edited = markOf(syncOf(b.store.state), `task:${id}`)!.edited!;
    const back = mergePull(onA.store.state, { tasks: [served(done, edited, T0 + HOUR)] });
    expect(back.state.tasks.find((t) => t.id === id)!.status).toBe("done");
  });
});
