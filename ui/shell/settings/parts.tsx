/** Small pieces the settings sections share: the card, the switch and the number field. */

import { useState, type ReactNode } from "react";
import { NUMBER_FIELDS, numberFieldValue, type NumberKey } from "./settingsRules";

export function SettingsCard({ title, id, children }: { title: string; id: string; children: ReactNode }) {
  return (
    <section className="card set-card" aria-label={title} data-testid={`settings.${id}`}>
      <h3 className="set-title">{title}</h3>
      {children}
    </section>
  );
}

export function Switch({ on, label, onToggle, testId, disabled }: { on: boolean; label: string; onToggle: () => void; testId: string; disabled?: boolean }) {
  return (
    <button type="button" role="switch" aria-checked={on} className={`set-switch${on ? " on" : ""}`} onClick={onToggle} disabled={disabled} data-testid={testId}>
      <span className="set-switch-track" aria-hidden="true"><span className="set-switch-knob" /></span>
      <span>{label}</span>
    </button>
  );
}

/**
 * A number setting. While the field has the focus it keeps what was typed and stores the value
 * the shared rule gives after every keystroke; on leaving it shows the stored value again.
 */
export function NumberInput({ field, value, onChange, selectOnFocus }: { field: NumberKey; value: number; onChange: (n: number) => void; selectOnFocus?: boolean }) {
  const rule = NUMBER_FIELDS[field];
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <label className="set-field">
      <span className="set-label">{rule.label}</span>
      <input
        type="number"
        min={rule.min}
        max={rule.max}
        step={rule.step}
        value={typed ?? String(value)}
        data-testid={`settings.${field}`}
        onFocus={(e) => {
          setTyped(e.target.value);
          if (selectOnFocus) e.target.select();
        }}
        onBlur={() => setTyped(null)}
        onChange={(e) => {
          setTyped(e.target.value);
          // A half-typed entry such as "-" reads as empty; the browser flags it as bad input.
          const text = e.target.validity.badInput ? null : e.target.value;
          const next = numberFieldValue(field, text, value);
          if (next !== value) onChange(next);
        }}
      />
    </label>
  );
}
