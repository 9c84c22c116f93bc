import { describe, expect, it } from "vitest";
import { easeInOut, floatTrack } from "./weatherMotion";

describe("weather motion", () => {
  it("weather float: up 4 px at the middle on an eased curve, a step each 125 ms", () => {
    expect(floatTrack.pose(0).transform).toBe("translateY(0px)");
    expect(floatTrack.pose(2000).transform).toBe("translateY(-4px)");
    // Slow at the ends, fastest half way up.
    const y = (t: number) => Number(/-?[\d.]+/.exec(floatTrack.pose(t).transform)![0]);
    expect(Math.abs(y(250))).toBeLessThan(0.2);
    expect(Math.abs(y(1125) - y(875))).toBeGreaterThan(Math.abs(y(250) - y(0)));
    expect(y(1000)).toBeCloseTo(-2, 1);
    expect(floatTrack.next(130)).toBe(250);
    expect(easeInOut(0.5)).toBeCloseTo(0.5, 6);
  });
});
