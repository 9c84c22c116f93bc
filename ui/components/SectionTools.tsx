/**
 * Controls a section puts at the right of its head line. The shell draws the head (title and
 * subtitle) with an empty slot; a section view fills it from inside its own body.
 */

import { useLayoutEffect, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

export const SECTION_TOOLS_ID = "section-tools";

export function SectionTools({ children }: { children: ReactNode }) {
  const [slot, setSlot] = useState<HTMLElement | null>(null);
  useLayoutEffect(() => setSlot(document.getElementById(SECTION_TOOLS_ID)), []);
  return slot ? createPortal(children, slot) : null;
}
