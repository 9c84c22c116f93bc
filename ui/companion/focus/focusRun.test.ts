import { describe, expect, it } from "vitest";
import { choose, endBreak, FOCUS_KEY, FocusRunStore, INITIAL_RUN, nextEnd, parseRun, settle, startBreak, toggle, type FocusRun } from "./focusRun";

const T0 = new Date(2026, 2, 5, 10, 0).getTime();
const sec = (n: number) => T0 + n * 1000;

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
}

describe("focus run from timestamps", () => {
  it("ends at its planned moment, once, even when noticed much later", () => {
    const run = toggle(INITIAL_RUN, sec(0));
    expect(nextEnd(run)).toBe(sec(1500));
    expect(settle(run, sec(1499)).finished).toBeNull();
    // Noticed two hours late (the program was closed): the record keeps the true end.
    const late = settle(run, sec(7200));
    expect(late.finished).toEqual({ durationMin: 25, startedAt: sec(0), endedAt: sec(1500) });
    expect(late.ended).toEqual({ kind: "focus", at: sec(1500), durationMin: 25 });
    expect(nextEnd(late.run)).toBeNull();
    expect(settle(late.run, sec(7300))).toMatchObject({ finished: null, ended: null });
  });

  it("pauses and resumes without losing seconds; a resume is the next end's start", () => {
    const paused = toggle(toggle(INITIAL_RUN, sec(0)), sec(900));
    expect(nextEnd(paused)).toBeNull();
    const resumed = toggle(paused, sec(5000));
    expect(nextEnd(resumed)).toBe(sec(5600));
    expect(settle(resumed, sec(5600)).finished).toEqual({ durationMin: 25, startedAt: sec(5000), endedAt: sec(5600) });
  });

  it("offers a 5-minute break that ends by itself, or early, or when a new run starts", () => {
    const done = settle(toggle(choose(INITIAL_RUN, 50), sec(0)), sec(3000)).run;
    const rest = startBreak(done, sec(3010));
    expect(rest.timer).toEqual({ length: 50, remaining: 3000, runningSince: null });
    expect(nextEnd(rest)).toBe(sec(3310));
    expect(settle(rest, sec(3309)).ended).toBeNull();
    const over = settle(rest, sec(3400));
    expect(over.ended).toEqual({ kind: "break", at: sec(3310), durationMin: 5 });
    expect(over.finished).toBeNull();
    expect(over.run.breakUntil).toBeNull();
    expect(endBreak(rest).breakUntil).toBeNull();
    expect(toggle(rest, sec(3100))).toMatchObject({ breakUntil: null, timer: { runningSince: sec(3100) } });
  });

  it.each([
    ["nothing stored", null],
    ["not JSON", "{"],
    ["a number", "7"],
    ["wrong fields", JSON.stringify({ timer: { length: 30, remaining: "x", runningSince: "y" }, breakUntil: "z", lastEnd: { kind: "nap" } })],
  ])("reads %s as a stopped 25-minute timer", (_name, text) => {
    expect(parseRun(text)).toEqual({ timer: { length: 25, remaining: 1500, runningSince: null }, breakUntil: null, lastEnd: null });
  });

  it("keeps the remaining seconds within the run's length", () => {
    expect(parseRun(JSON.stringify({ timer: { length: 25, remaining: 99999, runningSince: null } })).timer.remaining).toBe(1500);
    expect(parseRun(JSON.stringify({ timer: { length: 50, remaining: -5, runningSince: 3 } })).timer).toEqual({ length: 50, remaining: 0, runningSince: 3 });
    // A finished run comes back full after a restart.
    expect(parseRun(JSON.stringify({ timer: { length: 50, remaining: 0, runningSince: null } })).timer.remaining).toBe(3000);
  });
});

describe("focus run store", () => {
  it("writes every change to local storage and a second page reads the same run", () => {
    const storage = memoryStorage();
    const a = new FocusRunStore(storage);
    a.update((r) => toggle(r, sec(0)));
    const b = new FocusRunStore(storage);
    expect(b.get().timer.runningSince).toBe(sec(0));
    expect(JSON.parse(storage.data.get(FOCUS_KEY) ?? "null")).toEqual(b.get());
  });

  it("updates from what another window stored and tells its listeners only of a change", () => {
    const storage = memoryStorage();
    const a = new FocusRunStore(storage);
    const b = new FocusRunStore(storage);
    let heard = 0;
    b.subscribe(() => heard++);
    a.update((r) => toggle(r, sec(0)));
    b.reload();
    b.reload();
    expect(heard).toBe(1);
    // A change made from a stale copy starts from the stored run, not from the copy.
    b.update((r) => toggle(r, sec(60)));
    let seen: FocusRun | null = null;
    a.update((r) => ((seen = r), r));
    expect(seen).toEqual(b.get());
    expect(a.get().timer.runningSince).toBeNull();
  });

  it("keeps working in memory when local storage refuses the write", () => {
    const store = new FocusRunStore({ getItem: () => null, setItem: () => { throw new Error("quota"); } });
    expect(() => store.update((r) => toggle(r, sec(0)))).not.toThrow();
    store.update((r) => r);
    expect(store.get().timer.runningSince).toBe(sec(0));
  });
});
