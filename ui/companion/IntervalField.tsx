import { useEffect, useState } from "react";
import { readInterval } from "./remindRules";

/** A minutes field that accepts any finite number ≥ 1; the bounds only limit its arrows. */
export function IntervalField({ value, min, max, onChange, label, testId }: {
  value: number;
  min: number;
  max: number;
  onChange: (v: number) => void;
  label: string;
  testId?: string;
}) {
  const [text, setText] = useState(String(value));
  const [editing, setEditing] = useState(false);
  useEffect(() => {
    if (!editing) setText(String(value));
  }, [value, editing]);
  return (
    <input
      type="number"
      className="interval-field"
      min={min}
      max={max}
      step="any"
      aria-label={label}
      value={text}
      onFocus={() => setEditing(true)}
      onBlur={() => setEditing(false)}
      onChange={(e) => {
        setText(e.target.value);
        const next = readInterval(e.target.value, value);
        if (next !== value) onChange(next);
      }}
      data-testid={testId}
    />
  );
}
