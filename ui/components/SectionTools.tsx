/**
 * Places a view's controls in a slot the shell draws elsewhere: the right of a section's head
 * line (`SectionTools`), or the dashboard's footer. The view fills the slot from inside its own body.
 */

import { useLayoutEffect, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

export const SECTION_TOOLS_ID = "section-tools";

/** Draws `children` into the element with this id once it is there. */
export function InSlot({ id, children }: { id: string; children: ReactNode }) {
  const [slot, setSlot] = useState<HTMLElement | null>(null);
  useLayoutEffect(() => setSlot(document.getElementById(id)), [id]);
  return slot ? createPortal(children, slot) : null;
}

export function SectionTools({ children }: { children: ReactNode }) {
  return <InSlot id={SECTION_TOOLS_ID}>{children}</InSlot>;
}
