/** The six colours of projects and categories as a row of swatches. */

import { PALETTE } from "../state/document";

/** What a swatch is called to a screen reader: a colour's name, not its code. */
const COLOR_NAMES: Record<(typeof PALETTE)[number], string> = {
  "#6ba348": "草绿",
  "#58ad7d": "薄荷绿",
  "#6ea6bf": "雾蓝",
  "#cfa245": "麦黄",
  "#9bb45f": "嫩芽绿",
  "#7fae8e": "灰绿",
};

export function Palette({ value, onChange, label }: { value: string; onChange: (color: string) => void; label: string }) {
  return (
    <span className="swatches" role="radiogroup" aria-label={label}>
      {PALETTE.map((c) => (
        <button
          key={c}
          type="button"
          role="radio"
          aria-checked={value === c}
          aria-label={COLOR_NAMES[c]}
          className={value === c ? "swatch on" : "swatch"}
          style={{ background: c }}
          onClick={() => onChange(c)}
        />
      ))}
    </span>
  );
}
