import { describe, expect, it } from "vitest";
import { createDefaultState } from "../state/document";
import type { RecordType } from "../state/operations";
import { listRecords, pushAll, type PushProgress } from "./pushAll";

const T0 = new Date(2026, 2, 5, 9).getTime();

function documentWith12() {
  const s = createDefaultState(T0); // one day record
  return {
    ...s,
    groups: [{ id: "g_1", name: "开发", color: "#58ad7d", order: 0 }],
    projects: [{ id: "p_1", name: "官网", color: "#6ba348", archived: false, groupIds: [] }],
    tasks: ["t_1", "t_2", "t_3"].map((id) => ({
      id, projectId: null, groupId: null, title: id, note: "", status: "todo" as const, priority: 2 as const, isTop3: false,
      planDate: "", estimateMin: null, spentMin: 0, postponeCount: 0, createdAt: 0, updatedAt: 0, doneAt: null, subtasks: [],
    })),
    notes: [{ id: "n_1", content: "记", taskId: null, createdAt: 0 }],
    stickies: [{ id: "st_1", content: "贴", color: "green" as const, pinned: false, createdAt: 0, updatedAt: 0 }],
    sessions: [1, 2, 3].map((i) => ({ id: `f_${i}`, taskId: null, durationMin: 25, startedAt: i, endedAt: i, interruptions: 0 })),
    weeklyLogs: { "2026-03-02": "周报" },
  };
}

describe("push all", () => {
  it("lists records by type in document order", () => {
    expect(listRecords(documentWith12()).map((i) => i.type)).toEqual([
      "group", "project", "task", "task", "task", "log", "note", "sticky", "session", "session", "session", "week",
    ]);
  });

  it("sends one after another and reports progress after the 5th, the 10th and at the end", async () => {
    const sent: [RecordType, unknown][] = [];
    let inFlight = 0;
    const progress: PushProgress[] = [];
    const result = await pushAll(
      documentWith12(),
      async (type, record) => {
        inFlight++;
        expect(inFlight).toBe(1);
        await new Promise((r) => setTimeout(r, 1));
        inFlight--;
        sent.push([type, record]);
        return (record as { id: string }).id !== "t_2";
      },
      (p) => progress.push(p),
    );
    expect(progress).toEqual([
      { done: 4, total: 12, failed: 1 },
      { done: 9, total: 12, failed: 1 },
      { done: 11, total: 12, failed: 1 },
    ]);
    expect(result).toEqual({ done: 11, total: 12, failed: 1 });
    expect(sent.at(-1)).toEqual(["week", { id: "week_2026-03-02", week_key: "2026-03-02", content: "周报" }]);
  });

  it("an empty document reports once, with nothing sent", async () => {
    const empty = { ...createDefaultState(T0), logs: {} };
    const progress: PushProgress[] = [];
    expect(await pushAll(empty, async () => true, (p) => progress.push(p))).toEqual({ done: 0, total: 0, failed: 0 });
    expect(progress).toEqual([{ done: 0, total: 0, failed: 0 }]);
  });
});
