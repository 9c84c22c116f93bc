import { beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { createDefaultState } from "./document";
import type { RecordType } from "./operations";
import type { SampledSlice } from "./sliceEdits";
import { Store } from "./store";
import { dayEntries } from "./timeEntries";

const DAY = new Date(2026, 3, 1).getTime();
const TODAY = "2026-04-01";
const at = (h: number, m = 0) => DAY + (h * 60 + m) * 60_000;

let now: number;
let push: Mock<(type: RecordType, record: unknown) => void>;
let store: Store;

beforeEach(() => {
  now = at(9);
  push = vi.fn<(type: RecordType, record: unknown) => void>();
  store = new Store({ initial: createDefaultState(now), clock: () => now, sync: { push, remove: vi.fn() } });
});

const task = (id: string) => store.state.tasks.find((t) => t.id === id)!;
const spans = () => dayEntries(store.state.tasks, TODAY).map((e) => `${task(e.taskId).title} ${(e.start - DAY) / 60_000}-${(e.end - DAY) / 60_000} ${e.source}`);

describe("the timer's sessions", () => {
  it("each stop keeps the stretch in the task, pushed with it; banking and going on lengthens it", () => {
    const a = store.ops.addTask({ title: "A", planDate: TODAY });
    store.ops.startTimer(a);
    now = at(9, 30);
    store.ops.startTimer(a); // the key task's button: banks and keeps timing
    now = at(10);
    push.mockClear();
    store.ops.stopTimer();
    expect(spans()).toEqual(["A 540-600 timer"]);
    expect(task(a).spentMin).toBe(60);
    expect(push.mock.calls).toEqual([["task", task(a)]]);
    now = at(10, 1);
    store.ops.startTimer(a);
    now = at(10, 10);
    store.ops.setStatus(a, "done");
    expect(spans()).toEqual(["A 540-600 timer", "A 601-610 timer"]);
  });
});

describe("sessions corrected by hand", () => {
  let a: string;
  let b: string;
  beforeEach(() => {
    a = store.ops.addTask({ title: "A", planDate: TODAY });
    b = store.ops.addTask({ title: "B", planDate: TODAY });
    store.ops.startTimer(a);
    now = at(10);
    store.ops.startTimer(b);
    now = at(11);
    store.ops.stopTimer();
    now = at(15);
    push.mockClear();
  });

  it("a forgotten session takes its time from the sessions it covers; both tasks follow", () => {
    expect(store.ops.addEntry(TODAY, { taskId: b, start: at(9, 30), end: at(10) })).toBe(true);
    expect(spans()).toEqual(["A 540-570 timer", "B 570-600 manual", "B 600-660 timer"]);
    expect(task(a).spentMin).toBe(30);
    expect(task(b).spentMin).toBe(90);
    expect(push.mock.calls.map(([type, r]) => [type, (r as { title: string }).title])).toEqual([["task", "A"], ["task", "B"]]);
  });

  it("moving a session's end changes the day's minutes and the task's", () => {
    const [first] = dayEntries(store.state.tasks, TODAY);
    expect(store.ops.updateEntry(TODAY, first.id, { end: at(9, 45) })).toBe(true);
    expect(spans()).toEqual(["A 540-585 timer", "B 600-660 timer"]);
    expect(task(a).spentMin).toBe(45);
    // Past its neighbour's start: the neighbour gives way.
    expect(store.ops.updateEntry(TODAY, first.id, { end: at(10, 15) })).toBe(true);
    expect(spans()).toEqual(["A 540-615 timer", "B 615-660 timer"]);
    expect([task(a).spentMin, task(b).spentMin]).toEqual([75, 45]);
  });

  it("a session given to another task moves its minutes there", () => {
    const [first] = dayEntries(store.state.tasks, TODAY);
    store.ops.updateEntry(TODAY, first.id, { taskId: b });
    expect(spans()).toEqual(["B 540-600 timer", "B 600-660 timer"]);
    expect([task(a).spentMin, task(b).spentMin]).toEqual([0, 120]);
  });

  it("split and delete", () => {
    const [, second] = dayEntries(store.state.tasks, TODAY);
    expect(store.ops.splitEntry(TODAY, second.id, at(10, 20))).toBe(true);
    expect(spans()).toEqual(["A 540-600 timer", "B 600-620 timer", "B 620-660 timer"]);
    expect(task(b).spentMin).toBe(60);
    const third = dayEntries(store.state.tasks, TODAY)[2];
    expect(store.ops.removeEntry(TODAY, third.id)).toBe(true);
    expect(spans()).toEqual(["A 540-600 timer", "B 600-620 timer"]);
    expect(task(b).spentMin).toBe(20);
  });

  it("a refused change changes nothing and sends nothing", () => {
    const before = store.state;
    const [first] = dayEntries(store.state.tasks, TODAY);
    expect(store.ops.addEntry(TODAY, { taskId: a, start: at(16), end: at(17) })).toBe(false); // not yet
    expect(store.ops.addEntry(TODAY, { taskId: "gone", start: at(12), end: at(13) })).toBe(false);
    expect(store.ops.updateEntry(TODAY, first.id, { end: at(8) })).toBe(false);
    expect(store.ops.updateEntry(TODAY, "nope", { end: at(12) })).toBe(false);
    expect(store.ops.splitEntry(TODAY, first.id, at(12))).toBe(false);
    expect(store.ops.removeEntry(TODAY, "nope")).toBe(false);
    expect(store.state).toBe(before);
    store.ops.startTimer(a);
    expect(store.ops.addEntry(TODAY, { taskId: b, start: at(14), end: at(15) + 1 })).toBe(false); // into the running stretch
    expect(spans()).toEqual(["A 540-600 timer", "B 600-660 timer"]);
    expect(push.mock.calls.every(([, r]) => (r as { status: string }).status === "doing")).toBe(true); // only startTimer's
  });
});

describe("corrections of sampled slices", () => {
  const code: SampledSlice = { id: "u_1", start: at(9), end: at(9, 5), app: "Code", title: "a.ts", category: "coding" };

  it("are kept in the day record by slice id and pushed with it; taking them back removes them", () => {
    store.ops.cutSlice(TODAY, code, at(9, 2));
    store.ops.correctSlices(TODAY, [{ slice: code, piece: 1 }], { category: "doc" });
    const edit = store.state.logs[TODAY].sliceEdits!.u_1;
    expect(edit).toMatchObject({ start: at(9), end: at(9, 5), app: "Code", cuts: [at(9, 2)], pieces: [{}, { category: "doc" }] });
    expect(push).toHaveBeenLastCalledWith("log", store.state.logs[TODAY]);
    store.ops.restoreSlices(TODAY, ["u_1"]);
    expect(store.state.logs[TODAY].sliceEdits).toEqual({});
    const before = store.state;
    store.ops.restoreSlices(TODAY, ["u_1"]);
    store.ops.cutSlice(TODAY, code, at(10));
    store.ops.correctSlices(TODAY, [], { deleted: true });
    expect(store.state).toBe(before);
  });

  it("clearing the samples from a moment on forgets the corrections of what was cleared", () => {
    const later = { ...code, id: "u_2", start: at(14), end: at(14, 5) };
    store.ops.correctSlices(TODAY, [{ slice: code, piece: 0 }, { slice: later, piece: 0 }], { deleted: true });
    store.ops.clearSliceEdits(TODAY, at(12));
    expect(Object.keys(store.state.logs[TODAY].sliceEdits!)).toEqual(["u_1"]);
  });
});
