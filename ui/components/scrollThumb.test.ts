import { describe, expect, it } from "vitest";
import { scrollForDrag, thumbGeometry } from "./scrollThumb";

describe("scroll thumb", () => {
  it("stands in proportion to what shows, never below its least height, and only when something is hidden", () => {
    const cases: [string, { scrollTop: number; scrollHeight: number; clientHeight: number }, { top: number; height: number } | null][] = [
      ["everything fits", { scrollTop: 0, scrollHeight: 600, clientHeight: 600 }, null],
      ["half shows, at the top", { scrollTop: 0, scrollHeight: 1200, clientHeight: 600 }, { top: 0, height: 300 }],
      ["half shows, at the end", { scrollTop: 600, scrollHeight: 1200, clientHeight: 600 }, { top: 300, height: 300 }],
      ["a long page keeps the least height", { scrollTop: 9_700, scrollHeight: 10_000, clientHeight: 300 }, { top: 272, height: 28 }],
      ["scrolled past the end (elastic)", { scrollTop: 900, scrollHeight: 1200, clientHeight: 600 }, { top: 300, height: 300 }],
    ];
    for (const [name, extent, want] of cases) expect(thumbGeometry(extent), name).toEqual(want);
  });

  it("scrolls by the thumb's travel when dragged, within the page", () => {
    const e = { scrollTop: 0, scrollHeight: 1200, clientHeight: 600 };
    expect(scrollForDrag(e, 0, 150)).toBe(300);
    expect(scrollForDrag(e, 300, -1000)).toBe(0);
    expect(scrollForDrag(e, 300, 1000)).toBe(600);
    expect(scrollForDrag({ scrollTop: 0, scrollHeight: 600, clientHeight: 600 }, 0, 50)).toBe(0);
  });
});
