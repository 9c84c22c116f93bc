/** A small on/off switch that names its state beside it. */

export function Toggle({ on, onChange, onText, offText, label, testId }: {
  on: boolean;
  onChange: (on: boolean) => void;
  onText: string;
  offText: string;
  label: string;
  testId?: string;
}) {
  return (
    <button type="button" role="switch" aria-checked={on} aria-label={label} className={on ? "toggle on" : "toggle"} onClick={() => onChange(!on)} data-testid={testId}>
      <span className="toggle-track"><span className="toggle-knob" /></span>
      <span className="toggle-text">{on ? onText : offText}</span>
    </button>
  );
}
