/** A row of chips of which one is chosen, as a filter or a range is picked. */

export interface ChipChoice<K extends string> {
  key: K;
  label: string;
}

export function ChipChoices<K extends string>({ choices, chosen, onChoose, label, testId }: {
  choices: readonly ChipChoice<K>[];
  chosen: K;
  onChoose: (key: K) => void;
  /** What the group chooses, for assistive technology. */
  label: string;
  /** The test id of each chip: the prefix and its key. */
  testId: string;
}) {
  return (
    <div className="chips" role="group" aria-label={label}>
      {choices.map((c) => (
        <button type="button" key={c.key} className={`chip-btn${chosen === c.key ? " on" : ""}`} aria-pressed={chosen === c.key} onClick={() => onChoose(c.key)} data-testid={`${testId}.${c.key}`}>
          {c.label}
        </button>
      ))}
    </div>
  );
}
