/** 今天状态: five faces for today's `energy` and a one-line mood note, both kept in today's log. */

import { memo } from "react";
import { MOOD_LEVELS, moodLine, type Energy, type MoodLevel } from "./mood";
import "./focus.css";

const MOUTHS: Record<MoodLevel["mouth"], string> = {
  "deep-frown": "M10 23 Q16 16 22 23",
  frown: "M11 22 Q16 19 21 22",
  straight: "M11 21 H21",
  smile: "M11 20 Q16 24 21 20",
  "wide-smile": "M9.5 19 Q16 26.5 22.5 19",
};

function Face({ look }: { look: MoodLevel }) {
  return (
    <svg width="30" height="30" viewBox="0 0 32 32" aria-hidden="true">
      <circle className="face" cx="16" cy="16" r="14" />
      {look.eyes === "dot" ? (
        <>
          <circle className="eye" cx="11.5" cy="13" r="1.7" />
          <circle className="eye" cx="20.5" cy="13" r="1.7" />
        </>
      ) : (
        <path className="stroke" d="M9 11.5 L13.5 13.5 M23 11.5 L18.5 13.5" />
      )}
      <path className="stroke" d={MOUTHS[look.mouth]} />
      {look.cheeks && (
        <>
          <ellipse className="cheek" cx="8.5" cy="18" rx="2.2" ry="1.3" />
          <ellipse className="cheek" cx="23.5" cy="18" rx="2.2" ry="1.3" />
        </>
      )}
    </svg>
  );
}

export interface MoodCardProps {
  energy: number | null | undefined;
  moodNote: string;
  onPick: (level: Energy) => void;
  onNote: (text: string) => void;
}

export const MoodCard = memo(function MoodCard({ energy, moodNote, onPick, onNote }: MoodCardProps) {
  const chosen = MOOD_LEVELS.some((m) => m.level === energy);
  return (
    <section className="card mood" data-testid="mood.card">
      <div className="card-head">
        <h3>今天状态</h3>
        <span className="hint">攒久了能看出规律</span>
      </div>
      <div className="mood-faces" role="group" aria-label="今天状态">
        {MOOD_LEVELS.map((m) => (
          <button
            type="button"
            key={m.level}
            className={m.level === energy ? "mood-face on" : chosen ? "mood-face dim" : "mood-face"}
            title={m.label}
            aria-label={m.label}
            aria-pressed={m.level === energy}
            onClick={() => m.level !== energy && onPick(m.level)}
            data-testid={`mood.face.${m.level}`}
          >
            <Face look={m} />
          </button>
        ))}
      </div>
      <div className="mood-line" data-testid="mood.line">{moodLine(energy)}</div>
      <input
        className="mood-note"
        value={moodNote}
        placeholder="一句话记下今天的心情"
        aria-label="今天的心情"
        onChange={(e) => onNote(e.target.value)}
        data-testid="mood.note"
      />
    </section>
  );
});
