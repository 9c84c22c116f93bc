// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDefaultState } from "../../state/document";
import { Store } from "../../state/store";
import { FOCUS_KEY, FocusRunStore, toggle } from "./focusRun";
import { useFocusAnnouncer } from "./useFocusAnnouncer";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const T0 = new Date(2026, 2, 5, 10, 0).getTime();

function memoryStorage() {
  const data = new Map<string, string>();
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

let root: Root;
let el: HTMLDivElement;
let shown: ReturnType<typeof useFocusAnnouncer> | null = null;

function Announcer({ store, notify, runs }: { store: Store; notify: (t: string, b: string) => Promise<boolean>; runs: FocusRunStore }) {
  shown = useFocusAnnouncer(store, notify, runs);
  return null;
}

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
  el = document.createElement("div");
  root = createRoot(el);
});
afterEach(() => {
  act(() => root.unmount());
  vi.useRealTimers();
});

function setUp(storage = memoryStorage()) {
  const store = new Store({ initial: createDefaultState(T0), clock: () => Date.now() });
  const notify = vi.fn(async () => true);
  const runs = new FocusRunStore(storage);
  return { store, notify, runs, storage };
}

describe("the end of a focus run in the main window", () => {
  it("stores the record once, shows the banner, notifies the desktop, and the break then ends in its turn", () => {
    const { store, notify, runs } = setUp();
    act(() => root.render(<Announcer store={store} notify={notify} runs={runs} />));
    act(() => void runs.update((r) => toggle(r, T0)));
    act(() => void vi.advanceTimersByTime(25 * 60_000 - 1));
    expect(store.state.sessions).toEqual([]);
    act(() => void vi.advanceTimersByTime(1));
    expect(store.state.sessions).toMatchObject([{ durationMin: 25, startedAt: T0, endedAt: T0 + 1_500_000, taskId: null }]);
    expect(shown?.banner).toMatchObject({ kind: "focus", title: "专注完成 · 25 分钟" });
    expect(notify).toHaveBeenCalledWith("专注完成", "25 分钟专注结束了，歇 5 分钟再来。");

    act(() => shown!.act());
    expect(shown?.banner).toBeNull();
    act(() => void vi.advanceTimersByTime(5 * 60_000));
    expect(shown?.banner).toMatchObject({ kind: "rest", title: "休息结束" });
    expect(notify).toHaveBeenLastCalledWith("休息结束", "5 分钟休息到了，回来再来一轮吧。");
    // 再来一轮 from the banner starts the next run.
    act(() => shown!.act());
    expect(runs.get().timer.runningSince).toBe(Date.now());
    expect(store.state.sessions).toHaveLength(1);
  });

  it("records a run that ended while the program was closed, at its true end, with a banner but no notification", () => {
    const storage = memoryStorage();
    storage.setItem(FOCUS_KEY, JSON.stringify({ timer: { length: 25, remaining: 1500, runningSince: T0 - 3 * 3600_000 }, breakUntil: null, lastEnd: null }));
    const { store, notify, runs } = setUp(storage);
    act(() => root.render(<Announcer store={store} notify={notify} runs={runs} />));
    act(() => void vi.advanceTimersByTime(0));
    expect(store.state.sessions).toMatchObject([{ startedAt: T0 - 3 * 3600_000, endedAt: T0 - 3 * 3600_000 + 1_500_000 }]);
    expect(shown?.banner?.kind).toBe("focus");
    expect(notify).not.toHaveBeenCalled();
  });
});
