/** A chip of the plan and projects views' filters: pressed while its filter is on. */

import type { ReactNode } from "react";

export function FilterChip({ on, onClick, children }: { on: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" className={on ? "chip-btn on" : "chip-btn"} aria-pressed={on} onClick={onClick}>
      {children}
    </button>
  );
}
