/** The six colours of projects and categories as a row of swatches. */

import { PALETTE } from "../state/document";

export function Palette({ value, onChange, label }: { value: string; onChange: (color: string) => void; label: string }) {
  return (
    <span className="swatches" role="radiogroup" aria-label={label}>
      {PALETTE.map((c) => (
        <button
          key={c}
          type="button"
          role="radio"
          aria-checked={value === c}
          aria-label={c}
          className={value === c ? "swatch on" : "swatch"}
          style={{ background: c }}
          onClick={() => onChange(c)}
        />
      ))}
    </span>
  );
}
