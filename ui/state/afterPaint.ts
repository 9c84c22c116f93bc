/**
 * Runs work once the current frame is on screen and the page is idle, so that neither the frame
 * that shows a change nor the input right after it waits for the work.
 */

/** At the latest this long after it was asked for, even when no frame or idle time comes. */
export const AFTER_PAINT_LIMIT_MS = 250;

export interface FrameWindow {
  requestAnimationFrame(fn: () => void): unknown;
  requestIdleCallback?: (fn: () => void, options?: { timeout: number }) => unknown;
  document: { visibilityState: string };
}

export function afterPaintWhenIdle(
  fn: () => void,
  win: FrameWindow | undefined = globalThis.window,
  setTimer: (fn: () => void, ms: number) => unknown = (f, ms) => setTimeout(f, ms),
): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    fn();
  };
  const whenIdle = () => {
    if (win?.requestIdleCallback) win.requestIdleCallback(once, { timeout: AFTER_PAINT_LIMIT_MS });
    else setTimer(once, 0);
  };
  setTimer(once, AFTER_PAINT_LIMIT_MS);
  // A hidden window draws no frames; its idle time comes without one.
  if (!win || win.document.visibilityState === "hidden") whenIdle();
  else win.requestAnimationFrame(whenIdle);
}
