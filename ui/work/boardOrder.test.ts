import { describe, expect, it } from "vitest";
import { dropIndex, dropped, moveKey, stepped } from "./boardOrder";

describe("where a card lands", () => {
  it.each([
    ["above every card", 5, 0],
    ["between the first and the second", 30, 1],
    ["below every card", 99, 3],
  ])("dropped %s", (_what, y, index) => expect(dropIndex([10, 40, 70], y)).toBe(index));

  it("tells a drop that moved the card from one where it stood", () => {
    expect(dropped(["a", "b", "c"], "a", 2)).toEqual({ ids: ["b", "c", "a"], moved: true });
    expect(dropped(["a", "b", "c"], "b", 1)).toEqual({ ids: ["a", "b", "c"], moved: false });
    // A card from another column always moves into this one.
    expect(dropped(["a", "b"], "x", 1)).toEqual({ ids: ["a", "x", "b"], moved: true });
  });

  it("moves a card one place by keyboard, not past either end", () => {
    expect(stepped(["a", "b", "c"], "b", -1)).toEqual(["b", "a", "c"]);
    expect(stepped(["a", "b", "c"], "b", 1)).toEqual(["a", "c", "b"]);
    expect(stepped(["a", "b", "c"], "a", -1)).toBeNull();
    expect(stepped(["a", "b", "c"], "c", 1)).toBeNull();
  });

  it.each([
    ["Alt+↑", { key: "ArrowUp", altKey: true }, false, -1],
    ["Alt+↓", { key: "ArrowDown", altKey: true }, false, 1],
    ["Alt+→ on the board", { key: "ArrowRight", altKey: true }, false, null],
    ["Alt+→ among the key tasks", { key: "ArrowRight", altKey: true }, true, 1],
    ["↓ alone", { key: "ArrowDown" }, false, null],
    ["Ctrl+Alt+↓", { key: "ArrowDown", altKey: true, ctrlKey: true }, false, null],
  ])("%s", (_what, keys, sideways, delta) =>
    expect(moveKey({ altKey: false, ctrlKey: false, metaKey: false, shiftKey: false, ...keys }, sideways)).toBe(delta));
});
