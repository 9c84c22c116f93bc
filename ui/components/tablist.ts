/**
 * The keyboard of a tab list: the arrow keys move to the neighbouring tab (wrapping round),
 * Home and End to the first and the last; the tab moved to is selected at once. Only the
 * selected tab is in the order of Tab, so Tab goes from the list straight into its panel.
 */

import type { KeyboardEvent } from "react";

/** The tab that `key` moves to from tab `index` of `count`; null for a key the list does not use. */
export function tablistStep(key: string, index: number, count: number): number | null {
  if (count <= 0) return null;
  if (key === "ArrowRight" || key === "ArrowDown") return (index + 1) % count;
  if (key === "ArrowLeft" || key === "ArrowUp") return (index - 1 + count) % count;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return null;
}

/**
 * The props of one tab of `tabs` (`id` names the tab, `panelId` the panel it shows). The list's
 * own element takes `onKeyDown`; moving selects and focuses the new tab.
 */
export function tablist<T extends string>(tabs: readonly T[], selected: T, select: (tab: T) => void, idOf: (tab: T) => string) {
  return {
    onKeyDown(e: KeyboardEvent<HTMLElement>) {
      const next = tablistStep(e.key, tabs.indexOf(selected), tabs.length);
      if (next === null) return;
      e.preventDefault();
      select(tabs[next]);
      document.getElementById(idOf(tabs[next]))?.focus();
    },
    tab(t: T) {
      return { id: idOf(t), role: "tab" as const, "aria-selected": t === selected, tabIndex: t === selected ? 0 : -1 };
    },
  };
}
