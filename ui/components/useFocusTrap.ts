/**
 * Keeps the keyboard inside a modal dialog while it is open and gives the focus back on close.
 *
 * Tab and Shift+Tab wrap around the dialog's own controls; focus that lands outside the dialog
 * any other way (a click behind a backdrop that does not catch it, a script) is taken back. Dialogs
 * opened over dialogs stack: only the topmost traps, and closing it hands the trap back to the one
 * below. On close the focus returns to the element that had it when the dialog opened, when that
 * is still on the page.
 *
 * Usage: `const ref = useFocusTrap<HTMLDivElement>();` and `<div ref={ref} role="dialog" …>`.
 * The dialog still chooses its own first focus (a title field, the safe button); when it
 * chooses none, the dialog's own element takes it, so the keyboard is inside from the start.
 */

import { useEffect, useRef, type RefObject } from "react";

const TABBABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
  "[contenteditable='true']",
].join(",");

/** Where Tab goes from `current` among the dialog's `count` controls: null leaves it to the browser. */
export function trapStep(count: number, current: number, backwards: boolean): number | null {
  if (count === 0) return -1; // nothing to go to: stay on the dialog itself
  if (current < 0) return backwards ? count - 1 : 0;
  if (!backwards && current === count - 1) return 0;
  if (backwards && current === 0) return count - 1;
  return null;
}

function tabbables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(TABBABLE)).filter(
    (el) => el.tabIndex >= 0 && !el.closest("[hidden], [inert]") && (el.getClientRects().length > 0 || !isLaidOut(root)),
  );
}

/** jsdom lays nothing out; a real page always gives a shown dialog boxes. */
function isLaidOut(root: HTMLElement): boolean {
  return root.getClientRects().length > 0;
}

interface Trap {
  root: () => HTMLElement | null;
}

const traps: Trap[] = [];

function top(): Trap | undefined {
  return traps[traps.length - 1];
}

function focusInto(root: HTMLElement, backwards: boolean) {
  const items = tabbables(root);
  const target = items.length ? items[backwards ? items.length - 1 : 0] : root;
  if (target === root && !root.hasAttribute("tabindex")) root.tabIndex = -1;
  target.focus();
}

function onKeyDown(e: KeyboardEvent) {
  if (e.key !== "Tab" || e.defaultPrevented) return;
  const root = top()?.root();
  if (!root) return;
  const items = tabbables(root);
  const active = document.activeElement as HTMLElement | null;
  const step = trapStep(items.length, active ? items.indexOf(active) : -1, e.shiftKey);
  if (step === null) return;
  e.preventDefault();
  if (step >= 0) items[step].focus();
  else focusInto(root, false);
}

function onFocusIn(e: FocusEvent) {
  const root = top()?.root();
  const target = e.target as Node | null;
  if (!root || !target || root.contains(target)) return;
  focusInto(root, false);
}

function listen(on: boolean) {
  if (on) {
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("focusin", onFocusIn, true);
  } else {
    document.removeEventListener("keydown", onKeyDown, true);
    document.removeEventListener("focusin", onFocusIn, true);
  }
}

/** Traps the focus in the element given the returned ref while the component is mounted (and `active`). */
export function useFocusTrap<T extends HTMLElement = HTMLElement>(active = true): RefObject<T | null> {
  const ref = useRef<T>(null);
  // Read while the dialog renders, before its effects can move the focus into it.
  const opener = useRef<HTMLElement | null>(null);
  if (active && opener.current === null && typeof document !== "undefined") opener.current = document.activeElement as HTMLElement | null;
  useEffect(() => {
    if (!active || typeof document === "undefined") return;
    const trap: Trap = { root: () => ref.current };
    if (traps.length === 0) listen(true);
    traps.push(trap);
    // The dialog's own choice of first focus runs in its effects or a moment later; take the
    // focus only where the dialog has not.
    const root = ref.current;
    if (root && !root.contains(document.activeElement)) {
      if (!root.hasAttribute("tabindex")) root.tabIndex = -1;
      root.focus({ preventScroll: true });
    }
    return () => {
      const at = traps.indexOf(trap);
      if (at >= 0) traps.splice(at, 1);
      if (traps.length === 0) listen(false);
      const below = top()?.root();
      const from = opener.current;
      opener.current = null;
      const back = from && from.isConnected && from !== document.body ? from : null;
      if (back && (!below || below.contains(back))) back.focus({ preventScroll: true });
      else if (below) focusInto(below, false);
    };
  }, [active]);
  return ref;
}
