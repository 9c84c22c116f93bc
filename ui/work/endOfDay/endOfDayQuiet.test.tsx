// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { createDefaultState } from "../../state/document";
import { EndOfDayBanner } from "./EndOfDayBanner";
import { EOD_QUIET_KEY, readQuietDay, writeQuietDay } from "./endOfDayQuiet";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const at = (day: number, h: number) => new Date(2026, 2, day, h).getTime();
const state = createDefaultState(at(5, 9));

let root: Root | null = null;
let host: HTMLElement;

/** Draws the dashboard's prompt at `now`, as a fresh visit to the dashboard does. */
function visit(now: number): HTMLElement | null {
  root?.unmount();
  host = document.createElement("div");
  root = createRoot(host);
  act(() => root!.render(<EndOfDayBanner state={state} now={now} onStart={() => {}} />));
  return host.querySelector('[data-testid="endOfDay.banner"]');
}

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  localStorage.clear();
});

describe("今天不再提醒", () => {
  it("holds for the day across visits to the dashboard, and not into the next day", () => {
    const banner = visit(at(5, 18));
    expect(banner).not.toBeNull();
    const quiet = [...banner!.querySelectorAll("button")].find((b) => b.textContent === "今天不再提醒")!;
    act(() => quiet.click());
    expect(host.querySelector('[data-testid="endOfDay.banner"]')).toBeNull();
    expect(visit(at(5, 19))).toBeNull();
    expect(visit(at(6, 18))).not.toBeNull();
  });

  it("reads only a date key back", () => {
    writeQuietDay(localStorage, "2026-03-05");
    expect(readQuietDay(localStorage)).toBe("2026-03-05");
    localStorage.setItem(EOD_QUIET_KEY, "yesterday");
    expect(readQuietDay(localStorage)).toBeNull();
    expect(readQuietDay(null)).toBeNull();
  });
});
