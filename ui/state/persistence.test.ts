import { beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { createDefaultState, normalizeState } from "./document";
import type { SaveOutcome } from "./host";
import { DB_KEY, MIRROR_KEY, Persistence, SAVE_DELAY_MS, UNREADABLE_DB_PREFIX, UNREADABLE_MIRROR_PREFIX } from "./persistence";
import { followMirror, pollDatabase, windowKind, windowTitle } from "./windowSync";

const NOW = new Date(2026, 2, 5, 9, 0).getTime();

class MemoryStorage {
  map = new Map<string, string>();
  getItem(k: string) { return this.map.has(k) ? this.map.get(k)! : null; }
  setItem(k: string, v: string) { this.map.set(k, v); }
}

function fakeHost(present = true, db: Record<string, string> = {}) {
  const saves: [string, string][] = [];
  return {
    saves,
    db,
    present,
    stateLoad: vi.fn(async (key: string) => db[key] ?? null),
    stateSave: vi.fn(async (key: string, value: string) => {
      saves.push([key, value]);
      db[key] = value;
      return { ok: true } as SaveOutcome;
    }),
  };
}

let storage: MemoryStorage;
let warn: Mock<(...args: unknown[]) => void>;

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  storage = new MemoryStorage();
  warn = vi.fn<(...args: unknown[]) => void>();
});

const make = (host: ReturnType<typeof fakeHost>) => new Persistence({ host, storage, clock: () => Date.now(), log: { warn } });

describe("writeDb", () => {
  it("ten writes within half a second give one save a second after the first, carrying the tenth", async () => {
    const host = fakeHost();
    const p = make(host);
    for (let i = 1; i <= 10; i++) {
      p.writeDb(`text ${i}`);
      vi.advanceTimersByTime(50);
    }
    expect(host.saves).toEqual([]);
    vi.advanceTimersByTime(SAVE_DELAY_MS - 500 - 1);
    expect(host.saves).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(host.saves).toEqual([[DB_KEY, "text 10"]]);
    vi.advanceTimersByTime(5000);
    expect(host.saves).toHaveLength(1);
  });

  it("continuous writes save once a second, not later", () => {
    const host = fakeHost();
    const p = make(host);
    for (let t = 0; t < 3000; t += 100) {
      p.writeDb(`t${t}`);
      vi.advanceTimersByTime(100);
    }
    expect(host.saves.map((s) => s[1])).toEqual(["t900", "t1900", "t2900"]);
  });

  it("does nothing in browser mode", () => {
    const host = fakeHost(false);
    make(host).writeDb("x");
    vi.advanceTimersByTime(2000);
    expect(host.stateSave).not.toHaveBeenCalled();
  });
});

describe("initDb, readDbCache and refreshDb", () => {
  it("loads once; the cache is null until ready", async () => {
    const host = fakeHost(true, { [DB_KEY]: "A" });
    const p = make(host);
    expect(p.readDbCache()).toBeNull();
    await p.initDb();
    await p.initDb();
    expect(host.stateLoad).toHaveBeenCalledTimes(1);
    expect(p.readDbCache()).toBe("A");
  });

  it("refreshDb reports a change only for new, non-null text", async () => {
    const host = fakeHost(true, { [DB_KEY]: "A" });
    const p = make(host);
    await p.initDb();
    expect(await p.refreshDb()).toBe(false);
    host.db[DB_KEY] = "B";
    expect(await p.refreshDb()).toBe(true);
    expect(p.readDbCache()).toBe("B");
    delete host.db[DB_KEY];
    expect(await p.refreshDb()).toBe(false);
    expect(await make(fakeHost(false)).refreshDb()).toBe(false);
  });

  it("browser mode never calls the host", async () => {
    const host = fakeHost(false);
    const p = make(host);
    await p.initDb();
    p.loadState();
    expect(host.stateLoad).not.toHaveBeenCalled();
  });
});

describe("loadState", () => {
  it("first start: a default document in the mirror at once and in the database a second later", async () => {
    const host = fakeHost();
    const p = make(host);
    await p.initDb();
    const s = p.loadState();
    const stored = storage.getItem(MIRROR_KEY)!;
    expect(JSON.parse(stored)).toEqual({ ...s, revision: { series: expect.stringMatching(/^doc_/), count: 1 } });
    expect(Object.keys(s.logs)).toEqual(["2026-03-05"]);
    expect(host.saves).toEqual([]);
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(host.saves).toEqual([[DB_KEY, stored]]);
  });

  it("the database wins over a newer mirror", async () => {
    const dbDoc = { ...createDefaultState(NOW), tasks: [{ id: "db" }] };
    const host = fakeHost(true, { [DB_KEY]: JSON.stringify(dbDoc) });
    storage.setItem(MIRROR_KEY, JSON.stringify({ tasks: [{ id: "mirror" }] }));
    const p = make(host);
    await p.initDb();
    expect(p.loadState().tasks.map((t) => t.id)).toEqual(["db"]);
  });

  it("falls back to the mirror when the database has no document", async () => {
    const host = fakeHost();
    storage.setItem(MIRROR_KEY, JSON.stringify({ tasks: [{ id: "m1", title: "镜像" }] }));
    const p = make(host);
    await p.initDb();
    expect(p.loadState().tasks[0].id).toBe("m1");
  });

  it("keeps an unreadable database text under its own key before anything is written", async () => {
    const host = fakeHost(true, { [DB_KEY]: "{broken" });
    storage.setItem(MIRROR_KEY, JSON.stringify({ tasks: [{ id: "m" }] }));
    const p = make(host);
    await p.initDb();
    const s = p.loadState();
    expect(s.tasks).toEqual([]);
    const aside = `${UNREADABLE_DB_PREFIX}${NOW}`;
    expect(host.saves[0]).toEqual([aside, "{broken"]);
    expect(storage.getItem(`${UNREADABLE_MIRROR_PREFIX}${NOW}`)).toBe(JSON.stringify({ tasks: [{ id: "m" }] }));
    expect(warn.mock.calls[0][0]).toMatch(/^\[db\].*app_state\.unreadable\./);
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(host.saves.map((x) => x[0])).toEqual([aside, DB_KEY]);
  });

  it("after keeping an unreadable database text, later loads follow the mirror instead of starting over", async () => {
    const host = fakeHost(true, { [DB_KEY]: "{broken" });
    const p = make(host);
    await p.initDb();
    const first = p.loadState();
    const changed = normalizeState({ ...first, tasks: [{ id: "t_after", title: "启动后记下的" }] }, NOW);
    p.writeState(changed);
    vi.advanceTimersByTime(500);
    // Another window writes the mirror, or the pet draws again: the load reads the newest text.
    expect(p.loadState().tasks.map((t) => t.id)).toEqual(["t_after"]);
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(host.saves.filter(([k]) => k.startsWith(UNREADABLE_DB_PREFIX))).toHaveLength(1);
    expect(JSON.parse(host.db[DB_KEY]).tasks.map((t: { id: string }) => t.id)).toEqual(["t_after"]);
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it("keeps an unreadable mirror text in local storage", async () => {
    const p = make(fakeHost(false));
    storage.setItem(MIRROR_KEY, JSON.stringify({ tasks: {} }));
    const s = p.loadState();
    expect(s.tasks).toEqual([]);
    expect(storage.getItem(`${UNREADABLE_MIRROR_PREFIX}${NOW}`)).toBe(JSON.stringify({ tasks: {} }));
    expect(JSON.parse(storage.getItem(MIRROR_KEY)!)).toEqual({ ...s, revision: expect.objectContaining({ count: 1 }) });
    expect(warn.mock.calls[0][0]).toMatch(/^\[db\].*hma\.state\.unreadable\./);
  });

  it("a failing mirror write still schedules the database save", () => {
    const host = fakeHost();
    const p = new Persistence({ host, storage: { getItem: () => null, setItem: () => { throw new Error("quota"); } } });
    p.writeState(createDefaultState(NOW));
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(host.saves).toHaveLength(1);
  });
});

describe("a deferred mirror write", () => {
  it("writes only the newest text when it runs, while the database save keeps its timing", () => {
    const host = fakeHost();
    const deferred: (() => void)[] = [];
    const p = new Persistence({ host, storage, deferMirror: (write) => deferred.push(write) });
    const docs = [1, 2, 3].map((n) => normalizeState({ tasks: [{ id: `t${n}` }] }, NOW));
    for (const d of docs) p.writeState(d);
    expect(deferred).toHaveLength(1);
    expect(storage.getItem(MIRROR_KEY)).toBeNull();
    deferred[0]();
    expect(JSON.parse(storage.getItem(MIRROR_KEY)!).tasks[0].id).toBe("t3");
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(host.saves).toEqual([[DB_KEY, storage.getItem(MIRROR_KEY)]]);
  });

  it("a load and a flush write the waiting text first, and the later run writes nothing again", () => {
    const deferred: (() => void)[] = [];
    const p = new Persistence({ host: fakeHost(false), storage, deferMirror: (write) => deferred.push(write) });
    p.writeState(normalizeState({ tasks: [{ id: "mine" }] }, NOW));
    expect(p.loadState().tasks[0].id).toBe("mine");
    p.writeState(normalizeState({ tasks: [{ id: "later" }] }, NOW));
    p.flushMirror();
    storage.setItem(MIRROR_KEY, JSON.stringify({ tasks: [{ id: "other window" }] }));
    deferred.forEach((run) => run());
    expect(JSON.parse(storage.getItem(MIRROR_KEY)!).tasks[0].id).toBe("other window");
  });
});

describe("window sync", () => {
  it("window kind from label or query", () => {
    expect(windowKind("pet", "")).toBe("pet");
    expect(windowKind("main", "?pet=1")).toBe("pet");
    expect(windowKind("pet", "?widget=1")).toBe("pet");
    expect(windowKind("deskcard", "")).toBe("card");
    expect(windowKind("main", "?widget=1")).toBe("card");
    expect(windowKind("", "")).toBe("main");
    expect(windowKind("splash", "?pet=0")).toBe("main");
  });

  it("each window's document title is the one the host finds it by", () => {
    expect([windowTitle("main"), windowTitle("pet"), windowTitle("card")]).toEqual(["禾苗桌面助手", "zi", "禾苗 · 桌面卡片"]);
  });

  it("the mirror follower reloads on the mirror key and on a full clear only", () => {
    const target = new EventTarget() as unknown as Window;
    const apply = vi.fn();
    const stop = followMirror(target, { loadState: () => normalizeState({}) }, apply);
    const fire = (key: string | null) => target.dispatchEvent(Object.assign(new Event("storage"), { key }));
    fire("hma.pet.v1");
    fire(MIRROR_KEY);
    fire(null);
    stop();
    fire(MIRROR_KEY);
    expect(apply).toHaveBeenCalledTimes(2);
  });

  it("the card poll reloads every 2500 ms only when the database text changed", async () => {
    const host = fakeHost(true, { [DB_KEY]: JSON.stringify({ tasks: [] }) });
    const p = make(host);
    await p.initDb();
    const apply = vi.fn();
    const stop = pollDatabase(p, apply);
    await vi.advanceTimersByTimeAsync(2500);
    expect(host.stateLoad).toHaveBeenCalledTimes(2);
    expect(apply).not.toHaveBeenCalled();
    host.db[DB_KEY] = JSON.stringify({ tasks: [{ id: "new" }] });
    await vi.advanceTimersByTimeAsync(2499);
    expect(apply).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(apply).toHaveBeenCalledTimes(1);
    expect(apply.mock.calls[0][0].tasks[0].id).toBe("new");
    stop();
  });

  it("polls once a minute while the pace says slow, and at once when it says so no more", async () => {
    const host = fakeHost(true, { [DB_KEY]: JSON.stringify({ tasks: [] }) });
    const p = make(host);
    await p.initDb();
    let slow = true;
    let told = () => {};
    const pace = { slow: () => slow, onChange: (fn: () => void) => ((told = fn), () => (told = () => {})) };
    const stop = pollDatabase(p, vi.fn(), undefined, undefined, pace);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(host.stateLoad).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.stateLoad).toHaveBeenCalledTimes(2);
    slow = false;
    told();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.stateLoad).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(2500);
    expect(host.stateLoad).toHaveBeenCalledTimes(4);
    stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(host.stateLoad).toHaveBeenCalledTimes(4);
  });

  it("with a host that tells the stored revision, the poll loads the text only when it changed", async () => {
    const host = fakeHost(true, { [DB_KEY]: JSON.stringify({ tasks: [] }) });
    let revision = 1;
    const withRevision = { ...host, stateRevision: vi.fn(async () => `${revision}:1`) };
    const p = new Persistence({ host: withRevision, storage, clock: () => Date.now(), log: { warn } });
    await p.initDb();
    const apply = vi.fn();
    const stop = pollDatabase(p, apply);
    // The first poll learns the revision with the text; the next ones ask only for the revision.
    await vi.advanceTimersByTimeAsync(3 * 2500);
    expect(withRevision.stateRevision).toHaveBeenCalledTimes(3);
    expect(host.stateLoad).toHaveBeenCalledTimes(2);
    expect(apply).not.toHaveBeenCalled();
    host.db[DB_KEY] = JSON.stringify({ tasks: [{ id: "new" }] });
    revision = 2;
    await vi.advanceTimersByTimeAsync(2500);
    expect(host.stateLoad).toHaveBeenCalledTimes(3);
    expect(apply).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(2500);
    expect(host.stateLoad).toHaveBeenCalledTimes(3);
    stop();
  });
});
