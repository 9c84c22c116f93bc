// @vitest-environment jsdom
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { trapStep, useFocusTrap } from "./useFocusTrap";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("trapStep", () => {
  it.each([
    { what: "Tab on the last control wraps to the first", count: 3, current: 2, back: false, step: 0 },
    { what: "Shift+Tab on the first wraps to the last", count: 3, current: 0, back: true, step: 2 },
    { what: "Tab in the middle is the browser's", count: 3, current: 1, back: false, step: null },
    { what: "Shift+Tab in the middle is the browser's", count: 3, current: 1, back: true, step: null },
    { what: "from the dialog itself Tab goes to the first", count: 3, current: -1, back: false, step: 0 },
    { what: "from the dialog itself Shift+Tab goes to the last", count: 3, current: -1, back: true, step: 2 },
    { what: "a dialog without controls keeps the focus", count: 0, current: -1, back: false, step: -1 },
    { what: "one control keeps the focus", count: 1, current: 0, back: false, step: 0 },
  ])("$what", ({ count, current, back, step }) => {
    expect(trapStep(count, current, back)).toBe(step);
  });
});

function Dialog({ name, onClose, children }: { name: string; onClose?: () => void; children?: React.ReactNode }) {
  const ref = useFocusTrap<HTMLDivElement>();
  return (
    <div ref={ref} role="dialog" aria-label={name}>
      <button type="button" data-id={`${name}.a`}>a</button>
      <button type="button" data-id={`${name}.b`} onClick={onClose}>b</button>
      {children}
    </div>
  );
}

/** The page behind: a button that opens dialog one, which can open dialog two over itself. */
function Page() {
  const [one, setOne] = useState(false);
  const [two, setTwo] = useState(false);
  return (
    <div>
      <button type="button" data-id="opener" onClick={() => setOne(true)}>open</button>
      <button type="button" data-id="behind">behind</button>
      {one && (
        <Dialog name="one" onClose={() => setOne(false)}>
          <button type="button" data-id="one.open" onClick={() => setTwo(true)}>more</button>
        </Dialog>
      )}
      {two && <Dialog name="two" onClose={() => setTwo(false)} />}
    </div>
  );
}

let root: Root;
let box: HTMLDivElement;
const el = (id: string) => box.querySelector<HTMLElement>(`[data-id="${id}"]`)!;
const focused = () => (document.activeElement as HTMLElement | null)?.dataset.id ?? document.activeElement?.getAttribute("aria-label");
function tab(shift = false) {
  const e = new KeyboardEvent("keydown", { key: "Tab", shiftKey: shift, bubbles: true, cancelable: true });
  document.activeElement!.dispatchEvent(e);
  return e.defaultPrevented;
}
function click(id: string) {
  act(() => {
    el(id).focus();
    el(id).click();
  });
}

beforeEach(() => {
  box = document.createElement("div");
  document.body.appendChild(box);
  root = createRoot(box);
  act(() => root.render(<Page />));
});
afterEach(() => {
  act(() => root.unmount());
  box.remove();
});

describe("useFocusTrap", () => {
  it("takes the focus into the dialog and wraps Tab and Shift+Tab inside it", () => {
    click("opener");
    expect(focused()).toBe("one");
    expect(tab()).toBe(true);
    expect(focused()).toBe("one.a");
    el("one.open").focus();
    expect(tab()).toBe(true);
    expect(focused()).toBe("one.a");
    expect(tab(true)).toBe(true);
    expect(focused()).toBe("one.open");
  });

  it("takes back focus that lands behind the dialog", () => {
    click("opener");
    el("behind").focus();
    expect(focused()).toBe("one.a");
  });

  it("traps in the topmost of stacked dialogs and hands the focus back down on close", () => {
    click("opener");
    click("one.open");
    expect(focused()).toBe("two");
    el("two.b").focus();
    expect(tab()).toBe(true);
    expect(focused()).toBe("two.a");
    el("one.a").focus();
    expect(focused()).toBe("two.a");
    click("two.b");
    expect(focused()).toBe("one.open");
    click("one.b");
    expect(focused()).toBe("opener");
    // With every dialog closed, nothing is held any more.
    el("behind").focus();
    expect(focused()).toBe("behind");
    expect(tab()).toBe(false);
  });
});
