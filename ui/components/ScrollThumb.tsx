/**
 * A thin scroll thumb of our own beside a scroller whose own scrollbar is switched off
 * (`scrollbar-width: none`). WebKit's overlay scrollbars fade in and out at every pointer move
 * over the scrolling area, redrawing the page for a second or two each time; its classic ones
 * make every small change inside the scroller redraw down to the scroller's bottom. This thumb
 * is placed by direct style writes when the scroller scrolls or changes size, and can be dragged.
 * It must be rendered beside the scroller, under the same positioned parent.
 */

import { useEffect, useRef, type PointerEvent, type RefObject } from "react";
import { scrollForDrag, thumbGeometry } from "./scrollThumb";

const WIDTH_PX = 6;
const GAP_PX = 2;

export function ScrollThumb({ target, testId }: { target: RefObject<HTMLElement | null>; testId?: string }) {
  const thumb = useRef<HTMLDivElement>(null);
  const drag = useRef<{ y: number; top: number } | null>(null);

  useEffect(() => {
    const el = target.current;
    const t = thumb.current;
    if (!el || !t) return;
    const place = () => {
      const g = thumbGeometry(el);
      if (!g) {
        t.style.display = "none";
        return;
      }
      t.style.display = "";
      t.style.left = `${el.offsetLeft + el.offsetWidth - WIDTH_PX - GAP_PX}px`;
      t.style.top = `${el.offsetTop + g.top}px`;
      t.style.height = `${g.height}px`;
    };
    // The scroller's size and its children's: a section switch or a longer list changes the extent.
    const sizes = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(place);
    const watchChildren = () => {
      sizes?.disconnect();
      sizes?.observe(el);
      for (const child of Array.from(el.children)) sizes?.observe(child);
      place();
    };
    const children = new MutationObserver(watchChildren);
    children.observe(el, { childList: true });
    el.addEventListener("scroll", place, { passive: true });
    watchChildren();
    return () => {
      sizes?.disconnect();
      children.disconnect();
      el.removeEventListener("scroll", place);
    };
  }, [target]);

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    const el = target.current;
    if (!el || e.button !== 0) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture(e.pointerId);
    e.currentTarget.classList.add("dragging");
    drag.current = { y: e.clientY, top: el.scrollTop };
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const el = target.current;
    if (!el || !drag.current) return;
    el.scrollTop = scrollForDrag(el, drag.current.top, e.clientY - drag.current.y);
  };
  const onPointerUp = (e: PointerEvent<HTMLDivElement>) => {
    drag.current = null;
    e.currentTarget.classList.remove("dragging");
  };

  return (
    <div
      className="scroll-thumb"
      ref={thumb}
      style={{ display: "none", width: WIDTH_PX }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
      data-testid={testId}
    />
  );
}
