import { beforeEach, describe, expect, it, vi } from "vitest";
import { createDefaultState } from "./document";
import type { SaveOutcome } from "./host";
import { DB_KEY, MIRROR_KEY, Persistence, SAVE_DELAY_MS } from "./persistence";

/** A host whose saves stay open until the test answers them. */
function slowHost() {
  const sent: { value: string; answer: () => void }[] = [];
  return {
    sent,
    present: true,
    stateLoad: vi.fn(async () => null),
    stateSave: vi.fn((key: string, value: string) => {
      expect(key).toBe(DB_KEY);
      return new Promise<SaveOutcome>((r) => sent.push({ value, answer: () => r({ ok: true }) }));
    }),
  };
}

const storage = { getItem: () => null, setItem: () => {} };

beforeEach(() => {
  vi.useFakeTimers();
});

describe("flushing the pending save", () => {
  it("sends the pending text at once, resolves when the host answered, and leaves the timer nothing", async () => {
    const host = slowHost();
    const p = new Persistence({ host, storage });
    p.writeDb("a");
    p.writeDb("b");
    let done = false;
    const flushed = p.flush().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(host.sent.map((s) => s.value)).toEqual(["b"]);
    expect(done).toBe(false);
    host.sent[0].answer();
    await flushed;
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS * 2);
    expect(host.sent).toHaveLength(1);
  });

  it("with nothing pending resolves at once, and in browser mode sends nothing", async () => {
    const host = slowHost();
    await new Persistence({ host, storage }).flush();
    const browser = { ...slowHost(), present: false };
    const p = new Persistence({ host: browser, storage });
    p.writeDb("x");
    await p.flush();
    expect(host.sent).toEqual([]);
    expect(browser.sent).toEqual([]);
  });

  it("keeps saves in order: a flush waits for the save on its way, a later timed save waits for the flush", async () => {
    const host = slowHost();
    const p = new Persistence({ host, storage });
    p.writeDb("timed 1");
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(host.sent.map((s) => s.value)).toEqual(["timed 1"]);

    p.writeDb("flushed");
    const flushed = p.flush();
    p.writeDb("timed 2");
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    // Neither goes out before the first save is answered.
    expect(host.sent.map((s) => s.value)).toEqual(["timed 1"]);
    host.sent[0].answer();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.sent.map((s) => s.value)).toEqual(["timed 1", "flushed"]);
    host.sent[1].answer();
    await flushed;
    await vi.advanceTimersByTimeAsync(0);
    expect(host.sent.map((s) => s.value)).toEqual(["timed 1", "flushed", "timed 2"]);
  });

  it("a flush with nothing pending waits for the save on its way", async () => {
    const host = slowHost();
    const p = new Persistence({ host, storage });
    p.writeDb("x");
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    let done = false;
    const flushed = p.flush().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(done).toBe(false);
    host.sent[0].answer();
    await flushed;
    expect(host.sent).toHaveLength(1);
  });

  it("a failed save does not block the ones after it", async () => {
    const host = { present: true, stateLoad: async () => null, stateSave: vi.fn(async (_k: string, v: string): Promise<SaveOutcome> => (v === "bad" ? Promise.reject(new Error("disk")) : { ok: true })) };
    const p = new Persistence({ host, storage });
    p.writeDb("bad");
    await p.flush();
    p.writeDb("good");
    await p.flush();
    expect(host.stateSave.mock.calls.map((c) => c[1])).toEqual(["bad", "good"]);
  });

  it("with a deferred mirror, writes the waiting mirror text and saves the same text", async () => {
    const host = slowHost();
    const mirror = new Map<string, string>();
    const waiting: (() => void)[] = [];
    const p = new Persistence({ host, storage: { getItem: (k) => mirror.get(k) ?? null, setItem: (k, v) => void mirror.set(k, v) }, deferMirror: (w) => void waiting.push(w) });
    const doc = { ...createDefaultState(0), settings: { ...createDefaultState(0).settings, ownerName: "刚改的" } };
    p.writeState(doc);
    expect(mirror.has(MIRROR_KEY)).toBe(false);
    const flushed = p.flush();
    expect(JSON.parse(mirror.get(MIRROR_KEY)!).settings.ownerName).toBe("刚改的");
    await vi.advanceTimersByTimeAsync(0);
    expect(host.sent.map((s) => s.value)).toEqual([mirror.get(MIRROR_KEY)]);
    host.sent[0].answer();
    await flushed;
  });
});
