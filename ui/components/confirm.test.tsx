// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { isApplePlatform, modifierEnterHint, platformName, shortcutHint } from "./keys";
import { useConfirm } from "./useConfirm";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | null = null;

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = null;
});

/** A button that asks, and the answers it got. */
function Asker({ answers }: { answers: boolean[] }) {
  const { ask, dialog } = useConfirm();
  return (
    <>
      <button type="button" id="ask" onClick={() => void ask({ question: "清空吗？", confirmLabel: "清空" }).then((yes) => answers.push(yes))}>问</button>
      {dialog}
    </>
  );
}

async function renderAsker(answers: boolean[]) {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root!.render(<Asker answers={answers} />));
  const opener = document.getElementById("ask") as HTMLButtonElement;
  opener.focus();
  await act(async () => opener.click());
  return opener;
}

const dialog = () => document.querySelector<HTMLElement>("[data-testid=confirm]");
const button = (id: string) => document.querySelector<HTMLButtonElement>(`[data-testid="${id}"]`)!;
const key = (target: Element, init: KeyboardEventInit) => act(async () => void target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, ...init })));

describe("the program's own question dialog", () => {
  it("starts on the safe answer, keeps Tab inside and answers with the buttons", async () => {
    const answers: boolean[] = [];
    await renderAsker(answers);
    expect(dialog()?.getAttribute("role")).toBe("alertdialog");
    expect(document.activeElement).toBe(button("confirm.cancel"));
    expect(button("confirm.ok").textContent).toBe("清空");
    // Between its own buttons Tab is the browser's; at either end it wraps instead of leaving.
    await key(document.activeElement!, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(button("confirm.ok"));
    await key(document.activeElement!, { key: "Tab" });
    expect(document.activeElement).toBe(button("confirm.cancel"));
    await act(async () => button("confirm.ok").click());
    await act(async () => {});
    expect(answers).toEqual([true]);
    expect(dialog()).toBeNull();
  });

  it("Escape and a click outside refuse; the focus goes back to where it was", async () => {
    const answers: boolean[] = [];
    const opener = await renderAsker(answers);
    await key(dialog()!, { key: "Escape" });
    await act(async () => {});
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(opener);
    await act(async () => opener.click());
    const backdrop = dialog()!.parentElement!;
    await act(async () => void backdrop.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    await act(async () => {});
    expect(answers).toEqual([false, false]);
  });
});

describe("shortcut hints", () => {
  it.each([
    ["Linux x86_64", "Ctrl K", "Ctrl + 回车"],
    ["Win32", "Ctrl K", "Ctrl + 回车"],
    ["Windows", "Ctrl K", "Ctrl + 回车"],
    ["MacIntel", "⌘K", "⌘ + 回车"],
    ["macOS", "⌘K", "⌘ + 回车"],
    ["", "Ctrl K", "Ctrl + 回车"],
  ])("%s: %s", (platform, hint, enter) => {
    expect(shortcutHint("K", platform)).toBe(hint);
    expect(modifierEnterHint(platform)).toBe(enter);
  });

  it("reads the platform from the newer interface first", () => {
    expect(platformName({ userAgentData: { platform: "macOS" }, platform: "Linux x86_64" })).toBe("macOS");
    expect(platformName({ platform: "Win32" })).toBe("Win32");
    expect(isApplePlatform(platformName({}))).toBe(false);
  });
});
