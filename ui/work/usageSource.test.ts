import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { USAGE_AWAY_REFRESH_MS, USAGE_REFRESH_MS, UsageSource, type UsageHost } from "./usageSource";

const SINCE = new Date(2026, 2, 5).getTime();
const rec = (id: string, startMin: number, minutes = 5) =>
  ({ id, start: SINCE + startMin * 60_000, end: SINCE + (startMin + minutes) * 60_000, app: "Code", title: "t", category: "coding" });

function fakeHost(answers: (string | null | Promise<string | null>)[]) {
  const calls: string[] = [];
  const host: UsageHost = {
    present: true,
    list: vi.fn(async (since: number) => {
      calls.push(`list ${since}`);
      return answers.length > 1 ? answers.shift()! : answers[0];
    }),
    clear: vi.fn(async (since: number) => {
      calls.push(`clear ${since}`);
      return null;
    }),
  };
  return { host, calls };
}

const warn = vi.fn<(...a: unknown[]) => void>();
const make = (host: UsageHost) => new UsageSource(SINCE, host, { warn });
const ids = (s: UsageSource) => s.slices.map((x) => x.id);

beforeEach(() => {
  vi.useFakeTimers();
  warn.mockClear();
});
afterEach(() => vi.useRealTimers());

describe("usage source", () => {
  it("loads at once and every 20 seconds; a failing or unreadable answer keeps the last list", async () => {
    const { host, calls } = fakeHost([JSON.stringify([rec("a", 600)]), null, "oops", JSON.stringify([rec("a", 600), rec("b", 610)])]);
    const source = make(host);
    source.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(ids(source)).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(USAGE_REFRESH_MS);
    expect(ids(source)).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(USAGE_REFRESH_MS);
    expect(ids(source)).toEqual(["a"]);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][0])).toMatch(/^\[usage\]/);
    await vi.advanceTimersByTimeAsync(USAGE_REFRESH_MS);
    expect(ids(source)).toEqual(["a", "b"]);
    expect(calls).toEqual(Array(4).fill(`list ${SINCE}`));
    source.stop();
    await vi.advanceTimersByTimeAsync(5 * USAGE_REFRESH_MS);
    expect(calls).toHaveLength(4);
  });

  it("drops an answer that arrives after the view went, or after a clear", async () => {
    let release!: (v: string) => void;
    const slow = new Promise<string>((r) => (release = r));
    const { host } = fakeHost([slow, "[]"]);
    const source = make(host);
    source.start();
    await source.clear();
    release(JSON.stringify([rec("a", 600)]));
    await vi.advanceTimersByTimeAsync(0);
    expect(ids(source)).toEqual([]);
    expect(host.clear).toHaveBeenCalledWith(SINCE);

    const gone = make(fakeHost([JSON.stringify([rec("a", 600)])]).host);
    gone.start();
    gone.stop();
    await vi.advanceTimersByTimeAsync(0);
    expect(ids(gone)).toEqual([]);
  });

  it("a pause (window hidden) keeps the list and asks nothing; starting again loads at once", async () => {
    const { host, calls } = fakeHost([JSON.stringify([rec("a", 600)]), JSON.stringify([rec("a", 600), rec("b", 610)])]);
    const source = make(host);
    source.start();
    await vi.advanceTimersByTimeAsync(0);
    source.pause();
    await vi.advanceTimersByTimeAsync(5 * USAGE_REFRESH_MS);
    expect(calls).toHaveLength(1);
    expect(ids(source)).toEqual(["a"]);
    source.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(ids(source)).toEqual(["a", "b"]);
    await vi.advanceTimersByTimeAsync(USAGE_REFRESH_MS);
    expect(calls).toHaveLength(3);
  });

  it("without the host stays empty, asks nothing and clearing only empties the list", async () => {
    const { host, calls } = fakeHost(["[]"]);
    const source = make({ ...host, present: false });
    source.start();
    await source.clear();
    await vi.advanceTimersByTimeAsync(3 * USAGE_REFRESH_MS);
    expect(calls).toEqual([]);
    expect(source.slices).toEqual([]);
  });

  it("asks once a minute while nobody is there and at once on return", async () => {
    const { host, calls } = fakeHost(["[]"]);
    const source = make(host);
    source.start();
    await vi.advanceTimersByTimeAsync(0);
    source.setAway(true);
    await vi.advanceTimersByTimeAsync(USAGE_AWAY_REFRESH_MS - 1);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(10_000);
    source.setAway(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(USAGE_REFRESH_MS);
    expect(calls).toHaveLength(4);
    source.stop();
  });

  it("wakes its views only when the answer changed", async () => {
    const same = JSON.stringify([rec("a", 600)]);
    const { host } = fakeHost([same, same, JSON.stringify([rec("a", 600, 6)])]);
    const source = make(host);
    const woken = vi.fn();
    source.subscribe(woken);
    source.start();
    await vi.advanceTimersByTimeAsync(2 * USAGE_REFRESH_MS);
    expect(woken).toHaveBeenCalledTimes(2);
    expect(source.slices[0].end).toBe(SINCE + 606 * 60_000);
    // A clear empties the list: the same answer as before it is news again.
    await source.clear();
    await vi.advanceTimersByTimeAsync(USAGE_REFRESH_MS);
    expect(ids(source)).toEqual(["a"]);
    source.stop();
  });
});
