/**
 * Where the main window's floating layers may stand, so that none covers a control.
 *
 * The rule, in one place:
 * - Banners (the save problem, reminders, the update offer, any toast) stand on the corner
 *   shelf: a row at the bottom right of the main column, above the footer, that takes its own
 *   height from the content area instead of lying over it (`CornerShelf` in the shell). More
 *   banners than fit one row wrap upwards.
 * - The in-window pet, in its own corner, stands just above the shelf (or the footer, or the
 *   window's bottom edge). The content area then keeps room for it at its end
 *   (`cornerReserve`), so every control can be scrolled out from under the pet, and a control
 *   that takes the keyboard focus is scrolled clear of it.
 * - A pet the user put elsewhere keeps its place relative to the nearer edges when the window
 *   changes size (`reanchor`), stays inside the window, and steps aside from any control it
 *   would cover (`clearPlace`): on drop, on resize, and while a control under it has the focus.
 */

export interface Point {
  x: number;
  y: number;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const intersects = (a: Rect, b: Rect) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** Room the content keeps at its end for a floating layer of `height` standing `gap` above the bottom. */
export function cornerReserve(height: number, gap: number): number {
  return height > 0 ? height + gap + 8 : 0;
}

/**
 * A place put in a window of `from` size, moved into a window of `to` size: a place in the
 * right half keeps its distance to the right edge, one in the bottom half to the bottom edge;
 * the others keep their distance to the left and top.
 */
export function reanchor(p: Point, size: number, from: { width: number; height: number }, to: { width: number; height: number }): Point {
  const axis = (v: number, was: number, now: number) => (v + size / 2 > was / 2 ? now - (was - v) : v);
  return { x: axis(p.x, from.width, to.width), y: axis(p.y, from.height, to.height) };
}

/**
 * The place nearest `want` for a square of `size` that overlaps none of `obstacles` and stays
 * inside `bounds` (the allowed corners). `want` (clamped) when it is clear already; also `want`
 * when nothing within `reach` pixels is clear, since a pet that jumps across the window is worse.
 * The nearest clear place lies flush with an obstacle's edge or a bound on each axis (or keeps
 * `want`'s own coordinate), so only those places are tried.
 */
export function clearPlace(want: Point, size: number, obstacles: readonly Rect[], bounds: { minX: number; maxX: number; minY: number; maxY: number }, reach = STEP_ASIDE_REACH): Point {
  const clampX = (x: number) => Math.max(bounds.minX, Math.min(x, bounds.maxX));
  const clampY = (y: number) => Math.max(bounds.minY, Math.min(y, bounds.maxY));
  const start = { x: clampX(want.x), y: clampY(want.y) };
  const near = obstacles.filter((o) =>
    intersects(o, { x: start.x - reach, y: start.y - reach, width: size + 2 * reach, height: size + 2 * reach }),
  );
  const clear = (p: Point) => !near.some((o) => intersects(o, { x: p.x, y: p.y, width: size, height: size }));
  if (clear(start)) return start;
  const xs = new Set([start.x, bounds.minX, bounds.maxX]);
  const ys = new Set([start.y, bounds.minY, bounds.maxY]);
  for (const o of near) {
    xs.add(o.x - size).add(o.x + o.width);
    ys.add(o.y - size).add(o.y + o.height);
  }
  let best = start;
  let bestDistance = reach * reach + 1;
  for (const x of xs) {
    if (x < bounds.minX || x > bounds.maxX) continue;
    for (const y of ys) {
      if (y < bounds.minY || y > bounds.maxY) continue;
      const distance = (x - start.x) ** 2 + (y - start.y) ** 2;
      if (distance < bestDistance && clear({ x, y })) {
        best = { x, y };
        bestDistance = distance;
      }
    }
  }
  return best;
}

/** What a floating layer must keep clear of: the page's controls. */
export const CONTROLS = "button, a[href], input, select, textarea, [role='button'], [role='tab'], [tabindex]:not([tabindex='-1'])";

/** How far a floating layer may step aside to clear a control. */
export const STEP_ASIDE_REACH = 200;
/** The grid, in pixels, on which the page is probed for controls near a layer. */
const PROBE_STEP = 20;

/**
 * The boxes (grown by `margin` pixels) of the controls within `reach` of the square of `size` at
 * `at`, leaving out those inside `except`. The page is probed on a grid of points rather than
 * every control measured, so a view of tens of thousands of cards costs the same as a small one;
 * a control smaller than the grid's step in both directions may go unseen.
 */
export function controlRectsNear(doc: Pick<Document, "elementsFromPoint">, at: Point, size: number, except: Element | null, reach = STEP_ASIDE_REACH, margin = 4): Rect[] {
  const found = new Set<Element>();
  for (let y = at.y - reach; y <= at.y + size + reach; y += PROBE_STEP) {
    for (let x = at.x - reach; x <= at.x + size + reach; x += PROBE_STEP) {
      for (const el of doc.elementsFromPoint(x, y)) {
        const control = el.closest(CONTROLS);
        if (control && !except?.contains(control)) found.add(control);
      }
    }
  }
  const out: Rect[] = [];
  for (const el of found) {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) continue;
    out.push({ x: r.left - margin, y: r.top - margin, width: r.width + 2 * margin, height: r.height + 2 * margin });
  }
  return out;
}
