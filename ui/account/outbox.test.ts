import { describe, expect, it } from "vitest";
import { createDefaultState, normalizeState, type AppState } from "../state/document";
import { serializeState } from "../state/serialize";
import { Store } from "../state/store";
import { EMPTY_BOOK, markOf, marksOf, syncOf, waitingCount } from "../state/syncBook";
import { fromCloud } from "./mapping";
import { Outbox, type Timers } from "./outbox";
import { accountWith, memoryService, memoryStorage } from "./testing";

const T0 = new Date(2026, 2, 5, 9).getTime();

/** Timers that run only when the test says so, with the delays they were set for. */
function manualTimers(): Timers & { due: { fn: () => void; ms: number }[]; runAll: () => void } {
  const due: { fn: () => void; ms: number }[] = [];
  return {
    due,
    set: (fn, ms) => {
      const t = { fn, ms };
      due.push(t);
      return t;
    },
    clear: (h) => void due.splice(due.indexOf(h as never), 1),
    runAll: () => due.splice(0).forEach((t) => t.fn()),
  };
}

/** One computer: its store, outbox and clock, against `service`; `skew` is how wrong its clock is. */
function computer(service: ReturnType<typeof memoryService>, options: { initial?: AppState; signedIn?: boolean; skew?: number } = {}) {
  const clock = { now: T0 };
  const { account, session } = accountWith(service.request, options.signedIn ?? true);
  const timers = manualTimers();
  const localNow = () => clock.now + (options.skew ?? 0);
  // A computer signed in before: its sync book belongs to the account (7, see accountWith).
  const fresh: AppState = { ...createDefaultState(T0), sync: { ...EMPTY_BOOK, account: options.signedIn === false ? null : "7" } };
  const store = new Store({ initial: options.initial ?? fresh, clock: localNow });
  const outbox = new Outbox({ store, account, clock: localNow, timers, storage: () => memoryStorage(), random: () => 0.5 });
  store.setSyncHook(outbox);
  return { store, outbox, timers, account, session, clock };
}

const waiting = (store: Store) => waitingCount(syncOf(store.state));
const actions = (service: ReturnType<typeof memoryService>) => service.calls.map((c) => `${c.action}${c.payload.type ? ` ${String(c.payload.type)}` : ""}`);

describe("the outbox", () => {
  it("while signed out no operation sends anything, and the changes wait", async () => {
    const service = memoryService(() => T0);
    const { store, outbox, timers } = computer(service, { signedIn: false });
    const id = store.ops.addTask({ title: "写方案", planDate: "2026-03-05" });
    store.ops.setStatus(id, "done");
    store.ops.addSticky("贴");
    store.ops.clockIn("2026-03-05");
    timers.runAll();
    await outbox.flush();
    expect(service.calls).toEqual([]);
    expect(waiting(store)).toBe(3);
  });

  it("sends each changed record once, oldest change first, a project's deletion before its tasks", async () => {
    const service = memoryService(() => T0 + 5);
    const { store, outbox, timers } = computer(service);
    store.ops.addProject("官网", "#6ba348");
    const project = store.state.projects[0].id;
    const a = store.ops.addTask({ title: "首页", planDate: "2026-03-05", projectId: project });
    store.ops.addTask({ title: "别的", planDate: "2026-03-05" });
    store.ops.addTask({ title: "关于页", planDate: "2026-03-05", projectId: project });
    store.ops.setStatus(a, "postponed");
    store.ops.updateTask(a, { note: "改了三次" });
    store.ops.removeProject(project);
    expect(timers.due).toHaveLength(1);
    timers.runAll();
    await outbox.flush();
    // First what changed on the service, then each record once; "别的" was changed first of the tasks.
    expect(actions(service)).toEqual(["pull", "save task", "del project", "save task", "save task"]);
    const sent = service.calls.filter((c) => c.action === "save").map((c) => c.payload.data as Record<string, unknown>);
    for (const data of sent) {
      const local = store.state.tasks.find((t) => t.id === data.id)!;
      expect(fromCloud("task", { ...data, create_time: local.createdAt, update_time: local.updatedAt })).toEqual(local);
      expect(data.edit_time).toBe(markOf(syncOf(store.state), `task:${local.id}`)!.edited);
    }
    expect(sent.find((d) => d.id === a)).toMatchObject({ note: "改了三次", status: "postponed", project_id: "" });
    expect(service.calls[2].payload).toEqual({ type: "project", id: project, edit_time: expect.any(Number) });
    expect(waiting(store)).toBe(0);
    expect(markOf(syncOf(store.state), `task:${a}`)!.seen).toBe(T0 + 5);
  });

  it("keeps changes made offline through a restart and sends them once the service answers, backing off meanwhile", async () => {
    const service = memoryService(() => T0);
    service.state.offline = true;
    const first = computer(service);
    const sticky = first.store.ops.addSticky("断网时写的");
    first.store.ops.updateSticky(sticky, { content: "断网时改的" });
    first.store.ops.saveWeeklyLog("2026-03-02", "周报");
    first.timers.runAll();
    await first.outbox.flush();
    expect(first.outbox.retrying).toBe(true);
    expect(first.timers.due.map((t) => t.ms)).toEqual([1000]);
    for (const expected of [2000, 4000, 8000]) {
      first.timers.runAll();
      await first.outbox.flush();
      expect(first.timers.due.map((t) => t.ms)).toEqual([expected]);
    }
    // A new edit while the retry waits goes with it, not before.
    first.store.ops.updateSticky(sticky, { pinned: true });
    expect(first.timers.due).toHaveLength(1);

    // The window closes; the next one starts from the written document.
    const restarted = computer(service, { initial: normalizeState(JSON.parse(serializeState(first.store.state))) });
    expect(waiting(restarted.store)).toBe(2);
    service.state.offline = false;
    restarted.outbox.start(undefined);
    restarted.timers.runAll();
    await restarted.outbox.flush();
    // In the order of each record's last change: the sticky was changed after the report.
    expect(actions(service)).toEqual(["pull", "save week", "save sticky"]);
    expect(service.calls[2].payload.data).toMatchObject({ content: "断网时改的", pinned: true });
    expect(waiting(restarted.store)).toBe(0);
    expect(restarted.outbox.lastSyncAt).toBeNull(); // the test's storage forgets; the view reads a real one
  });

  it("an edit made offline loses to a later edit made elsewhere, and is not sent over it", async () => {
    let serviceNow = T0;
    const service = memoryService(() => serviceNow);
    const a = computer(service);
    const id = a.store.ops.addSticky("原来的");
    a.timers.runAll();
    await a.outbox.flush();
    const b = computer(service);
    await b.outbox.pull(0);

    service.state.offline = true;
    a.clock.now = T0 + 1000;
    a.store.ops.updateSticky(id, { content: "A 断网时改的" });
    a.timers.runAll();
    await a.outbox.flush();
    service.state.offline = false;

    serviceNow = b.clock.now = T0 + 2000;
    b.store.ops.updateSticky(id, { content: "B 后来改的" });
    b.timers.runAll();
    await b.outbox.flush();

    serviceNow = a.clock.now = T0 + 3000;
    a.outbox.online();
    await a.outbox.flush();
    expect(a.store.state.stickies[0].content).toBe("B 后来改的");
    expect(waiting(a.store)).toBe(0);
    expect(service.calls.filter((c) => c.action === "save" && (c.payload.data as { content: string }).content.startsWith("A"))).toEqual([]);
  });

  it("stamps edits on the service's clock, measured at each request", async () => {
    const service = memoryService(() => T0);
    // This computer's clock is an hour behind the service's.
    const { store, outbox } = computer(service, { skew: -3_600_000 });
    await outbox.pull(0);
    expect(syncOf(store.state).offset).toBe(3_600_000);
    const id = store.ops.addSticky("贴");
    expect(markOf(syncOf(store.state), `sticky:${id}`)!.edited).toBe(T0);
  });

  it("stops at a 401 with the changes kept, drops what the service refuses, and sends a record changed while it was sent again", async () => {
    const service = memoryService(() => T0);
    const { store, outbox, timers } = computer(service);
    const keep = store.ops.addSticky("留着");
    const inner = service.request;
    let answer401 = true;
    service.request = async (action, payload) => (action === "save" && answer401 ? { code: 401, msg: "登录已失效", data: null } : inner(action, payload));
    const { account } = accountWith(service.request);
    const again = new Outbox({ store, account, clock: () => T0, timers, storage: () => null });
    await again.flush();
    expect(waiting(store)).toBe(1);
    expect(account.signedIn).toBe(false);

    answer401 = false;
    const refusing = accountWith(async (action, payload) =>
      action === "save" && (payload.data as { content?: string }).content === "坏的" ? { code: 400, msg: "数据缺少 id", data: null } : inner(action, payload),
    ).account;
    store.ops.addSticky("坏的");
    await new Outbox({ store, account: refusing, clock: () => T0, timers, storage: () => null }).sendWaiting();
    expect(waiting(store)).toBe(0);

    // The record is changed again while its save is on the way: the newer version goes next.
    let changedOnTheWay = false;
    const racing = accountWith(async (action, payload) => {
      const reply = await inner(action, payload);
      if (action === "save" && !changedOnTheWay) {
        changedOnTheWay = true;
        store.ops.updateSticky(keep, { content: "又改了" });
      }
      return reply;
    }).account;
    store.ops.updateSticky(keep, { content: "再改" });
    service.calls.length = 0;
    await new Outbox({ store, account: racing, clock: () => T0, timers, storage: () => null }).sendWaiting();
    expect(service.calls.map((c) => (c.payload.data as { content: string }).content)).toEqual(["再改", "又改了"]);
    expect(outbox.waiting).toBe(0);
  });

  it("after a reset or an import the changes made next still go to the signed-in account", async () => {
    const service = memoryService(() => T0);
    const { store, outbox } = computer(service);
    store.ops.reset();
    store.ops.addSticky("重置以后写的");
    expect(store.ops.importState(JSON.stringify({ tasks: [], stickies: store.state.stickies }))).toBe(true);
    store.ops.addNote("导入以后写的");
    await outbox.flush();
    expect(actions(service)).toEqual(["pull", "save note"]);
    expect(waiting(store)).toBe(0);
  });

  it("signing in to another account starts its outbox afresh; push all acknowledges everything", async () => {
    const service = memoryService(() => T0 + 7);
    const { store } = computer(service, { signedIn: false });
    store.ops.addSticky("登录前写的");
    store.ops.saveWeeklyLog("2026-03-02", "周报");
    const { account } = accountWith(service.request);
    const signedIn = new Outbox({ store, account, clock: () => T0, timers: manualTimers(), storage: () => memoryStorage() });
    await signedIn.flush();
    expect(service.calls).toEqual([]);
    expect(waiting(store)).toBe(0);
    expect(syncOf(store.state).account).toBe("7");

    const result = await signedIn.pushAll();
    expect(result).toEqual({ done: 3, total: 3, failed: 0 });
    expect(Object.values(marksOf(syncOf(store.state))).every((m) => m.seen === T0 + 7)).toBe(true);
  });
});
