/**
 * The order of tasks within a board column and among the key tasks. A task the user never
 * moved has no `order` and stands where it was created (its `createdAt`); a moved task carries
 * an `order` on the same scale, between the keys of its new neighbours, so one move changes one
 * task (and pins the neighbours that had no order yet, so every computer puts it in the same place).
 */

import type { Task } from "./document";

type Ordered = Pick<Task, "order" | "createdAt">;

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The place of a task among the others: its `order`, else when it was created. */
export function orderKey(t: Ordered): number {
  return finite(t.order) ? t.order : finite(t.createdAt) ? t.createdAt : 0;
}

/** The tasks by their place (stable: equal keys keep list order); the same array when already in order. */
export function byOrder<T extends Ordered>(tasks: T[]): T[] {
  let sorted = true;
  for (let i = 1; i < tasks.length && sorted; i++) sorted = orderKey(tasks[i - 1]) <= orderKey(tasks[i]);
  if (sorted) return tasks;
  return tasks
    .map((t, i) => ({ t, i, k: orderKey(t) }))
    .sort((a, b) => a.k - b.k || a.i - b.i)
    .map((x) => x.t);
}

/** The gap left between keys when a whole list is numbered again. */
export const ORDER_STEP = 1024;

/**
 * The `order` values that put `id` where it stands in `ids` (a list in its new order, as the
 * view shows it): between its neighbours' keys, or one step past the end one. Neighbours
 * without an `order` get their key as one. When there is no room between the neighbours (keys
 * equal or out of order), the whole list is numbered again from its smallest key.
 */
export function orderChanges(tasks: readonly (Ordered & { id: string })[], ids: readonly string[], id: string): Map<string, number> {
  const byId = new Map(tasks.map((t) => [t.id, t]));
  const list = ids.filter((x) => byId.has(x));
  const at = list.indexOf(id);
  const changes = new Map<string, number>();
  if (at < 0 || list.length < 2) return changes;
  const prev = at > 0 ? byId.get(list[at - 1])! : null;
  const next = at < list.length - 1 ? byId.get(list[at + 1])! : null;
  const pin = (t: Ordered & { id: string }) => {
    if (!finite(t.order)) changes.set(t.id, orderKey(t));
  };
  const own = byId.get(id)!;
  const low = prev ? orderKey(prev) : -Infinity;
  const high = next ? orderKey(next) : Infinity;
  const key = orderKey(own);
  let place: number | null = null;
  if (low < key && key < high) place = key;
  else if (prev && next) {
    const middle = low + (high - low) / 2;
    if (low < middle && middle < high) place = middle;
  } else if (prev) place = low + 1;
  else place = high - 1;
  if (place !== null && low < place && place < high) {
    if (prev) pin(prev);
    if (next) pin(next);
    if (own.order !== place) changes.set(id, place);
    return changes;
  }
  const base = list.reduce((m, x) => Math.min(m, orderKey(byId.get(x)!)), Infinity);
  list.forEach((x, i) => {
    const t = byId.get(x)!;
    const key = base + i * ORDER_STEP;
    if (t.order !== key) changes.set(x, key);
  });
  return changes;
}

/** `ids` with `id` taken out and put at `index` of what remains (clamped). */
export function movedIds(ids: readonly string[], id: string, index: number): string[] {
  const rest = ids.filter((x) => x !== id);
  const at = Math.max(0, Math.min(rest.length, index));
  return [...rest.slice(0, at), id, ...rest.slice(at)];
}
