// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useFollowedTheme } from "../components/useTheme";
import { THEME_KEY } from "../state/persistence";
import type { SpeechKind } from "./lines";
import { usePetVoice } from "./usePetVoice";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let el: HTMLDivElement;
beforeEach(() => {
  vi.useFakeTimers();
  el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
});
afterEach(() => {
  act(() => root.unmount());
  el.remove();
  vi.useRealTimers();
});

const interval = () => ({ waterEveryMin: 45, standEveryMin: 60 });
let say: (kind: SpeechKind) => void = () => {};

function Pet() {
  const voice = usePetVoice({ storage: null, hideMs: 16_000, interval });
  say = (kind) => voice.speak(`a ${kind} line`, "idle", kind);
  return <span data-kind={voice.bubble?.kind ?? ""} />;
}

describe("the pet's bubble", () => {
  it.each([
    ["water", true],
    ["stand", true],
    ["due", true],
    ["hello", false],
    ["done", false],
  ] as const)("a %s bubble stays until answered: %s", (kind, stays) => {
    act(() => root.render(<Pet />));
    act(() => say(kind));
    act(() => void vi.advanceTimersByTime(60_000));
    expect(el.querySelector("span")!.dataset.kind).toBe(stays ? kind : "");
  });
});

function Themed() {
  return <span data-theme={useFollowedTheme("light")} />;
}

describe("a window without a store follows the theme", () => {
  it("changes with what the main window stores under the theme key, and ignores other keys", () => {
    act(() => root.render(<Themed />));
    const theme = () => el.querySelector("span")!.dataset.theme;
    act(() => void window.dispatchEvent(new StorageEvent("storage", { key: "hma.state.v1", newValue: "dark" })));
    expect(theme()).toBe("light");
    act(() => void window.dispatchEvent(new StorageEvent("storage", { key: THEME_KEY, newValue: "dark" })));
    expect(theme()).toBe("dark");
  });
});
