/** Where a scroller's thumb stands: its top and height along the scroller's height, in px. */

export interface ScrollExtent {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
}

export const MIN_THUMB_PX = 28;

/** Null when everything fits (no thumb). */
export function thumbGeometry(e: ScrollExtent, minThumb = MIN_THUMB_PX): { top: number; height: number } | null {
  const overflow = e.scrollHeight - e.clientHeight;
  if (overflow < 1 || e.clientHeight <= 0) return null;
  const height = Math.min(e.clientHeight, Math.max(minThumb, (e.clientHeight * e.clientHeight) / e.scrollHeight));
  const fraction = Math.min(1, Math.max(0, e.scrollTop / overflow));
  return { top: Math.round(fraction * (e.clientHeight - height)), height: Math.round(height) };
}

/** The scroll position for a thumb dragged `dy` px from where it stood at `startTop` scroll. */
export function scrollForDrag(e: ScrollExtent, startTop: number, dy: number, minThumb = MIN_THUMB_PX): number {
  const g = thumbGeometry({ ...e, scrollTop: startTop }, minThumb);
  if (!g) return 0;
  const travel = e.clientHeight - g.height;
  const overflow = e.scrollHeight - e.clientHeight;
  if (travel <= 0) return startTop;
  return Math.min(overflow, Math.max(0, startTop + (dy * overflow) / travel));
}
