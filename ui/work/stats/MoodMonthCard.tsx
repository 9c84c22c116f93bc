/** 心情月历: a month of the recorded energy and mood notes, a month at a time. */

import { useMemo, useState } from "react";
import type { AppState } from "../../state/document";
import { ENERGY_LABELS, moodMonth, stepMonth } from "./moodMonth";

export function MoodMonthCard({ logs, now }: { logs: AppState["logs"]; now: number }) {
  const [shown, setShown] = useState(() => ({ year: new Date(now).getFullYear(), month: new Date(now).getMonth() }));
  const m = useMemo(() => moodMonth(logs, shown.year, shown.month, now), [logs, shown, now]);
  const go = (step: number) => setShown(stepMonth(shown.year, shown.month, step));
  return (
    <section className="card stats-mood" data-testid="stats.mood">
      <div className="card-head">
        <h3>心情月历</h3>
        <span className="hint">每天在工作台点的「今天状态」</span>
        <span className="grow" />
        <button type="button" className="icon-btn" onClick={() => go(-1)} aria-label="上个月" data-testid="stats.mood.prev">‹</button>
        <span className="mood-title" data-testid="stats.mood.title">{m.title}</span>
        <button type="button" className="icon-btn" onClick={() => go(1)} aria-label="下个月" data-testid="stats.mood.next">›</button>
      </div>
      <div className="mood-body">
        <div className="mood-grid" role="list" aria-label={`${m.title}的心情`}>
          {["一", "二", "三", "四", "五", "六", "日"].map((d) => <span key={d} className="mood-weekday">{d}</span>)}
          {Array.from({ length: m.lead }, (_, i) => <span key={`lead${i}`} />)}
          {m.days.map((d) => (
            <span
              key={d.key}
              role="listitem"
              className={`mood-day${d.energy ? ` level${d.energy}` : ""}${d.isToday ? " today" : ""}${d.isFuture ? " future" : ""}`}
              title={d.hover}
              aria-label={d.hover}
              data-testid="stats.mood.day"
            >
              {d.day}
            </span>
          ))}
        </div>
        <div className="mood-side">
          <p className="mood-summary" data-testid="stats.mood.summary">{m.summary}</p>
          <div className="mood-legend">
            {ENERGY_LABELS.map((label, i) => <span key={label}><span className={`mood-swatch level${i + 1}`} />{label}</span>)}
          </div>
          {m.notes.length > 0 && (
            <ul className="mood-notes" data-testid="stats.mood.notes">
              {m.notes.map((n) => (
                <li key={n.key}>
                  <span className="mood-note-date">{n.date}</span>
                  {n.mood && <span className="mood-note-level">{n.mood}</span>}
                  <span className="mood-note-text">{n.text}</span>
                </li>
              ))}
            </ul>
          )}
        </div>
      </div>
    </section>
  );
}
