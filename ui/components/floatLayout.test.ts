import { describe, expect, it } from "vitest";
import { clearPlace, controlRectsNear, cornerReserve, intersects, reanchor } from "./floatLayout";

const bounds = { minX: 18, maxX: 984, minY: 18, maxY: 604 };
const button = (x: number, y: number, width = 80, height = 32) => ({ x, y, width, height });

describe("clearPlace", () => {
  it.each([
    { what: "a clear place stays", want: { x: 500, y: 300 }, obstacles: [button(100, 100)], at: { x: 500, y: 300 } },
    { what: "a place outside the window is clamped in", want: { x: 2000, y: -40 }, obstacles: [], at: { x: 984, y: 18 } },
    // The button spans y 300…332: 42 px down clears it, 68 px up would too.
    { what: "a pet on a button steps just off it, the shorter way", want: { x: 500, y: 290 }, obstacles: [button(480, 300, 200, 32)], at: { x: 500, y: 332 } },
    { what: "near the window's edge it steps inwards, never out", want: { x: 984, y: 600 }, obstacles: [button(950, 560, 130, 140)], at: { x: 872, y: 600 } },
    {
      what: "between two buttons it finds the gap",
      want: { x: 300, y: 300 },
      obstacles: [button(200, 280, 150, 40), button(200, 420, 150, 40)],
      at: { x: 300, y: 320 },
    },
  ])("$what", ({ want, obstacles, at }) => {
    const p = clearPlace(want, 78, obstacles, bounds);
    expect(p).toEqual(at);
    for (const o of obstacles) expect(intersects(o, { ...p, width: 78, height: 78 })).toBe(false);
  });

  it("stays put when nothing within reach is clear, rather than jump across the window", () => {
    const wall = [{ x: 0, y: 0, width: 1080, height: 700 }];
    expect(clearPlace({ x: 300, y: 300 }, 78, wall, bounds)).toEqual({ x: 300, y: 300 });
  });
});

describe("reanchor", () => {
  const from = { width: 1080, height: 700 };
  const to = { width: 1920, height: 1080 };
  it.each([
    { what: "bottom-right keeps its distance to both right and bottom", p: { x: 984, y: 604 }, at: { x: 1824, y: 984 } },
    { what: "top-left keeps its distance to left and top", p: { x: 40, y: 80 }, at: { x: 40, y: 80 } },
    { what: "top-right follows the right edge only", p: { x: 900, y: 100 }, at: { x: 1740, y: 100 } },
    { what: "bottom-left follows the bottom edge only", p: { x: 100, y: 500 }, at: { x: 100, y: 880 } },
  ])("$what", ({ p, at }) => {
    expect(reanchor(p, 78, from, to)).toEqual(at);
    expect(reanchor(at, 78, to, from)).toEqual(p);
  });
});

describe("cornerReserve", () => {
  it("keeps the layer's height, its gap and a little air; nothing for no layer", () => {
    expect(cornerReserve(78, 20)).toBe(106);
    expect(cornerReserve(0, 20)).toBe(0);
  });
});

describe("controlRectsNear", () => {
  /** A page of boxes; a box marked control is one, the others are plain elements. */
  function page(boxes: { x: number; y: number; width: number; height: number; control: boolean }[]) {
    const els = boxes.map((b) => {
      const el = {
        getBoundingClientRect: () => ({ left: b.x, top: b.y, width: b.width, height: b.height }),
        closest: () => (b.control ? el : null),
      };
      return el;
    });
    const inside = (b: (typeof boxes)[number], x: number, y: number) => x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
    return {
      els,
      doc: { elementsFromPoint: (x: number, y: number) => els.filter((_, i) => inside(boxes[i], x, y)) as unknown as Element[] },
    };
  }

  it("finds the controls within reach, once each, grown by the margin, and none of the layer's own", () => {
    const { doc, els } = page([
      { x: 500, y: 300, width: 120, height: 32, control: true }, // under the pet
      { x: 700, y: 300, width: 80, height: 30, control: true }, // within reach
      { x: 100, y: 100, width: 80, height: 30, control: true }, // far away
      { x: 480, y: 280, width: 300, height: 200, control: false }, // a card, not a control
      { x: 540, y: 340, width: 40, height: 40, control: true }, // inside the layer itself
    ]);
    const except = { contains: (el: unknown) => el === els[4] } as unknown as Element;
    const rects = controlRectsNear(doc, { x: 520, y: 300 }, 78, except, 200, 4);
    expect(rects).toEqual([
      { x: 496, y: 296, width: 128, height: 40 },
      { x: 696, y: 296, width: 88, height: 38 },
    ]);
  });
});
