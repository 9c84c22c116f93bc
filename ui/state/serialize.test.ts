import { describe, expect, it } from "vitest";
import { createDefaultState, normalizeState } from "./document";
import { serializeState } from "./serialize";
import { Store } from "./store";

describe("serializeState", () => {
  it("gives exactly JSON.stringify's text, also after operations replace records", () => {
    let now = new Date(2026, 2, 5, 9).getTime();
    const store = new Store({ initial: createDefaultState(now), clock: () => (now += 1000) });
    const check = () => expect(serializeState(store.state)).toBe(JSON.stringify(store.state));
    check();
    const a = store.ops.addTask({ title: "A \"引号\" \n 换行", planDate: "2026-03-05" });
    store.ops.addTask({ title: "B", planDate: "2026-03-05" });
    check();
    store.ops.startTimer(a);
    store.ops.updateTask(a, { note: "变了" });
    check();
    store.ops.saveLog("2026-03-04", { finalSummary: "昨天" });
    store.ops.addSticky("便利签");
    store.ops.saveWeeklyLog("2026-03-02", "周报");
    store.ops.updateSettings({ theme: "dark" });
    check();
    store.ops.removeTask(a);
    check();
  });

  it("skips undefined values and keeps odd stored values as JSON does", () => {
    const doc = normalizeState({ tasks: [{ id: "t", title: "x", estimateMin: undefined }], slices: [1, "two", null], logs: { d: { date: "d", energy: undefined } } });
    expect(serializeState(doc)).toBe(JSON.stringify(doc));
  });
});
