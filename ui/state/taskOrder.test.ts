import { describe, expect, it } from "vitest";
import { ORDER_STEP, byOrder, movedIds, orderChanges, orderKey } from "./taskOrder";

const t = (id: string, createdAt: number, order?: number) => ({ id, createdAt, ...(order === undefined ? {} : { order }) });

describe("a task's place", () => {
  it.each([
    ["its order", t("a", 10, 5), 5],
    ["its creation without one", t("a", 10), 10],
    ["its creation for a damaged order", { id: "a", createdAt: 10, order: Number.NaN }, 10],
    ["0 without either", { id: "a" } as never, 0],
  ])("is %s", (_what, task, key) => expect(orderKey(task)).toBe(key));

  it("sorts by place, equal places in list order, and leaves a sorted list as it is", () => {
    const sorted = [t("a", 1), t("b", 2, 2), t("c", 3)];
    expect(byOrder(sorted)).toBe(sorted);
    expect(byOrder([t("a", 5), t("b", 9, 1), t("c", 5), t("d", 2)]).map((x) => x.id)).toEqual(["b", "d", "a", "c"]);
  });
});

describe("moving a task within a list", () => {
  const column = [t("a", 100), t("b", 200), t("c", 300, 300), t("d", 400)];

  it.each([
    // moved, new order of the list, the orders it takes
    ["d between a and b: the middle, and a pinned", "d", ["a", "d", "b", "c"], { a: 100, d: 150, b: 200 }],
    ["a to the end: one past the last", "a", ["b", "c", "d", "a"], { d: 400, a: 401 }],
    ["d to the top: one before the first", "d", ["d", "a", "b", "c"], { a: 100, d: 99 }],
    ["c where it stands: only the neighbours pinned", "c", ["a", "b", "c", "d"], { b: 200, d: 400 }],
  ])("%s", (_what, id, ids, orders) => {
    expect(Object.fromEntries(orderChanges(column, ids, id))).toEqual(orders);
  });

  it("numbers the whole list again when there is no room between the neighbours", () => {
    const tied = [t("a", 100), t("b", 100), t("c", 100)];
    expect(Object.fromEntries(orderChanges(tied, ["a", "c", "b"], "c"))).toEqual({ a: 100, c: 100 + ORDER_STEP, b: 100 + 2 * ORDER_STEP });
  });

  it("keeps every list in the order shown, also when the room between two places runs out", () => {
    // Each new task is moved right under the first: the room there halves every time.
    const T = 1_772_000_000_000;
    let tasks = [t("a", T), t("b", T + 1000), ...Array.from({ length: 60 }, (_, i) => t(`n${i}`, T + 2000 + i))];
    let shown = byOrder(tasks).map((x) => x.id);
    for (let i = 0; i < 60; i++) {
      shown = movedIds(shown, `n${i}`, 1);
      const changes = orderChanges(tasks, shown, `n${i}`);
      tasks = tasks.map((x) => (changes.has(x.id) ? { ...x, order: changes.get(x.id)! } : x));
      expect(byOrder(tasks).map((x) => x.id)).toEqual(shown);
    }
  });

  it("changes nothing for a task alone or not in the list", () => {
    expect(orderChanges(column, ["a"], "a").size).toBe(0);
    expect(orderChanges(column, ["a", "b"], "zz").size).toBe(0);
  });

  it("takes a task out and puts it at an index of the rest", () => {
    expect(movedIds(["a", "b", "c"], "a", 2)).toEqual(["b", "c", "a"]);
    expect(movedIds(["a", "b", "c"], "c", 0)).toEqual(["c", "a", "b"]);
    expect(movedIds(["a", "b"], "x", 9)).toEqual(["a", "b", "x"]);
  });
});
