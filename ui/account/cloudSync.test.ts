import { describe, expect, it } from "vitest";
import { createDefaultState } from "../state/document";
import { Store } from "../state/store";
import { cloudSyncHook } from "./cloudSync";
import { fromCloud } from "./mapping";
import { accountWith, fakeService } from "./testing";

const T0 = new Date(2026, 2, 5, 9).getTime();

function storeFor(signedIn: boolean) {
  const service = fakeService();
  const { account } = accountWith(service.request, signedIn);
  let now = T0;
  const store = new Store({ initial: createDefaultState(T0), clock: () => now++, sync: cloudSyncHook(account) });
  return { store, calls: service.calls };
}

describe("per-change push", () => {
  it("while signed out no operation sends anything", async () => {
    const { store, calls } = storeFor(false);
    const id = store.ops.addTask({ title: "写方案", planDate: "2026-03-05" });
    store.ops.setStatus(id, "done");
    store.ops.addSticky("贴");
    store.ops.clockIn("2026-03-05");
    store.ops.removeTask(id);
    await Promise.resolve();
    expect(calls).toEqual([]);
  });

  it("sends the changed record as it now stands, and a project's deletion with a save per task", async () => {
    const { store, calls } = storeFor(true);
    store.ops.addProject("官网", "#6ba348");
    const project = store.state.projects[0].id;
    const a = store.ops.addTask({ title: "首页", planDate: "2026-03-05", projectId: project });
    store.ops.addTask({ title: "别的", planDate: "2026-03-05" });
    store.ops.addTask({ title: "关于页", planDate: "2026-03-05", projectId: project });
    store.ops.setStatus(a, "postponed");
    store.ops.saveWeeklyLog("2026-03-02", "周报");
    expect(calls.at(-2)?.payload.data).toMatchObject({ id: a, status: "postponed", postpone_count: 1, done_at: null });
    expect(calls.at(-1)?.payload).toEqual({ type: "week", data: { id: "week_2026-03-02", week_key: "2026-03-02", content: "周报" } });
    calls.length = 0;

    store.ops.removeProject(project);
    await Promise.resolve();
    expect(calls.map((c) => [c.action, c.payload.type])).toEqual([
      ["del", "project"],
      ["save", "task"],
      ["save", "task"],
    ]);
    expect(calls[0].payload).toEqual({ type: "project", id: project });
    // Each saved task, read back, is the new local task (times aside, which the server sets).
    for (const call of calls.slice(1)) {
      const data = call.payload.data as Record<string, unknown>;
      const local = store.state.tasks.find((t) => t.id === data.id)!;
      expect(fromCloud("task", { ...data, create_time: local.createdAt, update_time: local.updatedAt })).toEqual(local);
      expect(data.project_id).toBe("");
    }
  });
});
