/** Where a dragged or keyed card lands within a list of cards, as the ids in their new order. */

import { movedIds } from "../state/taskOrder";

/** The index among the other cards where a card dropped at height `y` goes: past every card whose middle is above it. */
export function dropIndex(middles: readonly number[], y: number): number {
  let i = 0;
  while (i < middles.length && middles[i] < y) i++;
  return i;
}

/**
 * The list after dropping `id` at `index` among the other cards (`shown`: the list as drawn,
 * with the card itself when it comes from this list), and whether that moved anything.
 */
export function dropped(shown: readonly string[], id: string, index: number): { ids: string[]; moved: boolean } {
  const ids = movedIds(shown, id, index);
  return { ids, moved: ids.length !== shown.length || ids.some((x, i) => x !== shown[i]) };
}

/** The list with `id` one place up (-1) or down (+1); null at either end. */
export function stepped(shown: readonly string[], id: string, delta: -1 | 1): string[] | null {
  const at = shown.indexOf(id);
  const to = at + delta;
  if (at < 0 || to < 0 || to >= shown.length) return null;
  return movedIds(shown, id, to);
}

/** Alt+↑ / Alt+↓ (and ← / → for the key tasks side by side) move a focused card; null for other keys. */
export function moveKey(e: Pick<KeyboardEvent, "key" | "altKey" | "ctrlKey" | "metaKey" | "shiftKey">, sideways = false): -1 | 1 | null {
  if (!e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return null;
  if (e.key === "ArrowUp" || (sideways && e.key === "ArrowLeft")) return -1;
  if (e.key === "ArrowDown" || (sideways && e.key === "ArrowRight")) return 1;
  return null;
}
