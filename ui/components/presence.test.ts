import { afterEach, describe, expect, it } from "vitest";
import { AWAY_AFTER_MS, installPresence, presenceState, readHostPresence, type PresenceHost, type PresenceWindow } from "./presence";
import { installMotion, motionState, type MotionWindow } from "./motion";

/** A window with fake time: its listeners, its focus and its timers. */
function fakeWindow(focused = true) {
  let now = 0;
  let focus = focused;
  const listeners = new Map<string, Set<() => void>>();
  const timers = new Map<number, { at: number; fn: () => void }>();
  let nextId = 1;
  const win: PresenceWindow = {
    addEventListener: (type, fn) => void (listeners.get(type) ?? listeners.set(type, new Set()).get(type)!).add(fn),
    removeEventListener: (type, fn) => void listeners.get(type)?.delete(fn),
    document: { hasFocus: () => focus },
    setTimeout: (fn, ms) => (timers.set(nextId, { at: now + ms, fn }), nextId++),
    clearTimeout: (id) => void timers.delete(id as number),
  };
  return {
    win,
    now: () => now,
    timers,
    fire(type: string) {
      for (const fn of [...(listeners.get(type) ?? [])]) fn();
    },
    listening: (type: string) => listeners.get(type)?.size ?? 0,
    setFocus(on: boolean) {
      focus = on;
      this.fire(on ? "focus" : "blur");
    },
    advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const due = [...timers.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn();
      }
      now = end;
    },
  };
}

function fakeHost(label: string, answer: unknown) {
  let handler: (payload: unknown) => void = () => {};
  const host: PresenceHost = {
    label,
    ask: () => Promise.resolve(answer),
    on: (fn) => ((handler = fn), () => (handler = () => {})),
  };
  return { host, tell: (payload: unknown) => handler(payload) };
}

let stop = () => {};
afterEach(() => stop());

describe("presence", () => {
  it("judged by the page alone: away after a minute without input, back at the next, front with the focus", () => {
    const w = fakeWindow();
    stop = installPresence(w.win, null, w.now);
    expect(presenceState()).toEqual({ present: true, front: true });
    w.advance(30_000);
    w.fire("keydown");
    w.advance(AWAY_AFTER_MS - 1);
    expect(presenceState().present).toBe(true);
    w.advance(1);
    expect(presenceState().present).toBe(false);
    // Away, nothing ticks until the next input.
    expect(w.timers.size).toBe(0);
    w.fire("pointermove");
    expect(presenceState().present).toBe(true);
    w.setFocus(false);
    expect(presenceState()).toEqual({ present: true, front: false });
  });

  it("follows the host once it tells, and stops watching the page's own input", async () => {
    const w = fakeWindow(false);
    const h = fakeHost("main", { present: true, front: "main" });
    stop = installPresence(w.win, h.host, w.now);
    await Promise.resolve();
    expect(presenceState()).toEqual({ present: true, front: true });
    expect(w.listening("pointermove")).toBe(0);
    expect(w.timers.size).toBe(0);
    h.tell({ present: true, front: "pet" });
    expect(presenceState()).toEqual({ present: true, front: false });
    h.tell({ present: false, front: null });
    expect(presenceState()).toEqual({ present: false, front: false });
    h.tell("nonsense");
    expect(presenceState()).toEqual({ present: false, front: false });
  });

  it("keeps judging alone where the host does not tell", async () => {
    const w = fakeWindow();
    stop = installPresence(w.win, fakeHost("main", null).host, w.now);
    await Promise.resolve();
    expect(w.listening("pointermove")).toBe(1);
    w.advance(AWAY_AFTER_MS);
    expect(presenceState().present).toBe(false);
  });

  it("reads the host's answer strictly", () => {
    expect(readHostPresence({ present: false, front: "deskcard" })).toEqual({ present: false, front: "deskcard" });
    expect(readHostPresence({ present: true, front: 3 })).toEqual({ present: true, front: null });
    for (const bad of [null, "x", { front: "main" }, { present: "yes" }]) expect(readHostPresence(bad)).toBeNull();
  });

  it("rests the front movements when another window is in front, every movement when away", async () => {
    const doc = {
      visibilityState: "visible" as DocumentVisibilityState,
      addEventListener: () => {},
      documentElement: { setAttribute: (_: string, value: string) => (root = value) },
    };
    let root = "";
    installMotion({ document: doc } as unknown as MotionWindow);
    const w = fakeWindow();
    const h = fakeHost("main", { present: true, front: "main" });
    stop = installPresence(w.win, h.host, w.now);
    await Promise.resolve();
    expect([motionState("present"), motionState("front"), root]).toEqual(["on", "on", "on"]);
    h.tell({ present: true, front: null });
    expect([motionState("present"), motionState("front"), root]).toEqual(["on", "resting", "resting"]);
    h.tell({ present: false, front: "main" });
    expect([motionState("present"), motionState("front")]).toEqual(["resting", "resting"]);
  });
});
