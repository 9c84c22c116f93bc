import { useEffect, useState } from "react";

/**
 * Whether something is being dragged in the page (a board card): floating layers such as the
 * in-window pet let it pass, so a drop lands on what lies under them.
 */
export function useDragging(target: Pick<Window, "addEventListener" | "removeEventListener"> | undefined = globalThis.window): boolean {
  const [dragging, setDragging] = useState(false);
  useEffect(() => {
    if (!target) return;
    const on = () => setDragging(true);
    const off = () => setDragging(false);
    target.addEventListener("dragstart", on);
    target.addEventListener("dragend", off);
    target.addEventListener("drop", off);
    return () => {
      target.removeEventListener("dragstart", on);
      target.removeEventListener("dragend", off);
      target.removeEventListener("drop", off);
    };
  }, [target]);
  return dragging;
}
