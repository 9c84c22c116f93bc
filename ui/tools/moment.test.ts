import { describe, expect, it } from "vitest";
// @ts-expect-error -- a plain ES module without type declarations
import { parseMoment } from "./moment.mjs";

describe("parseMoment", () => {
  it("reads a local date and time, the seconds optional", () => {
    for (const [text, parts] of [
      ["2027-01-08T23:58", [2027, 0, 8, 23, 58, 0]],
      ["2026-12-31T23:59:30", [2026, 11, 31, 23, 59, 30]],
    ] as const) {
      const [y, mo, d, h, mi, s] = parts;
      expect(parseMoment(text), text).toBe(new Date(y, mo, d, h, mi, s).getTime());
    }
  });

  it("leaves the clock alone without a moment", () => {
    expect(parseMoment(undefined)).toBeNull();
    expect(parseMoment("")).toBeNull();
  });

  it("refuses text that names no moment", () => {
    for (const text of ["2027-01-08", "2027-01-08 23:58", "1798732770308", "2027-02-30T10:00", "2027-01-08T24:10"]) {
      expect(() => parseMoment(text), text).toThrow(/HM_TEST_NOW/);
    }
  });
});
