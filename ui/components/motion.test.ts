import { describe, expect, it } from "vitest";
import { installMotion, motionState, onMotionChange, type MotionWindow } from "./motion";

function fakeWindow(initial: { hidden: boolean; reduced: boolean }) {
  const handlers: Record<string, () => void> = {};
  const root: Record<string, string> = {};
  const media = { matches: initial.reduced, addEventListener: (_: string, fn: () => void) => (handlers.media = fn) };
  const doc = {
    visibilityState: (initial.hidden ? "hidden" : "visible") as DocumentVisibilityState,
    addEventListener: (_: string, fn: () => void) => (handlers.visibility = fn),
    documentElement: { setAttribute: (name: string, value: string) => (root[name] = value) },
  };
  const win = { document: doc, matchMedia: () => media } as unknown as MotionWindow;
  return {
    win,
    root,
    setHidden(hidden: boolean) {
      doc.visibilityState = hidden ? "hidden" : "visible";
      handlers.visibility();
    },
    setReduced(reduced: boolean) {
      media.matches = reduced;
      handlers.media();
    },
  };
}

describe("motion", () => {
  it("follows the window's visibility and the reduced-motion preference on the page root", () => {
    const w = fakeWindow({ hidden: true, reduced: false });
    const seen: string[] = [];
    const stop = onMotionChange(() => seen.push(motionState()));
    installMotion(w.win);
    expect(w.root["data-motion"]).toBe("paused");
    expect(motionState()).toBe("paused");

    w.setHidden(false);
    expect(w.root["data-motion"]).toBe("on");
    w.setReduced(true);
    expect(w.root["data-motion"]).toBe("reduced");
    w.setHidden(true); // reduced motion wins over hidden: nothing comes back when shown
    w.setHidden(false);
    expect(w.root["data-motion"]).toBe("reduced");
    w.setReduced(false);
    expect(motionState()).toBe("on");
    expect(seen).toEqual(["paused", "on", "reduced", "on"]);

    stop();
    w.setHidden(true);
    expect(seen).toHaveLength(4);
  });

  it("works where the window offers no media queries", () => {
    const w = fakeWindow({ hidden: false, reduced: false });
    installMotion({ document: w.win.document });
    expect(w.root["data-motion"]).toBe("on");
  });
});
