/**
 * The work views' dialogs open over the whole window. Drawn inside the section they would sit
 * in the main column's layer, under the in-window pet and the reminder banners, which could
 * then cover the dialog's fields and take its clicks.
 */

import type { ReactNode } from "react";
import { createPortal } from "react-dom";

export function OverWindow({ children }: { children: ReactNode }) {
  return createPortal(children, document.body);
}
