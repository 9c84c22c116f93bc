// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { useDragging } from "./useDragging";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Probe() {
  return <span data-dragging={String(useDragging())} />;
}

describe("useDragging", () => {
  it.each(["dragend", "drop"])("is on from a dragstart until its %s", (end) => {
    const el = document.createElement("div");
    const root = createRoot(el);
    act(() => root.render(<Probe />));
    const shown = () => el.querySelector("span")!.dataset.dragging;
    expect(shown()).toBe("false");
    act(() => void window.dispatchEvent(new Event("dragstart")));
    expect(shown()).toBe("true");
    act(() => void window.dispatchEvent(new Event(end)));
    expect(shown()).toBe("false");
    act(() => root.unmount());
  });
});
