import { describe, expect, it } from "vitest";
import { tablistStep } from "./tablist";

describe("tablistStep", () => {
  it.each([
    { key: "ArrowRight", index: 0, count: 2, to: 1 },
    { key: "ArrowRight", index: 1, count: 2, to: 0 },
    { key: "ArrowLeft", index: 0, count: 2, to: 1 },
    { key: "ArrowDown", index: 1, count: 3, to: 2 },
    { key: "ArrowUp", index: 0, count: 3, to: 2 },
    { key: "Home", index: 2, count: 3, to: 0 },
    { key: "End", index: 0, count: 3, to: 2 },
    { key: "Enter", index: 0, count: 3, to: null },
    { key: "ArrowRight", index: 0, count: 0, to: null },
  ])("$key from $index of $count goes to $to", ({ key, index, count, to }) => {
    expect(tablistStep(key, index, count)).toBe(to);
  });
});
