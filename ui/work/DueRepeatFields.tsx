/**
 * The editor's 截止 and 重复 fields. A plain task has a due day and time and may start to repeat;
 * a series (and an occurrence edited for the whole series) has a due time of each day and its
 * rule; an occurrence edited alone shows its series and the choice between the two.
 */

import { useState } from "react";
import type { Task } from "../state/document";
import type { RepeatKind } from "../state/repeat";
import type { Draft } from "./editorRules";
import {
  nextText, occurrenceLine, tomorrowOf, REPEAT_CHOICES, repeatDraftFor, WEEKDAY_CHIPS, type EditorMode,
} from "./repeatEditor";
import "./dueRepeat.css";

export interface DueRepeatProps {
  draft: Draft;
  set: (changes: Partial<Draft>) => void;
  mode: EditorMode;
  /** The series of an occurrence. */
  series: Task | null;
  today: string;
  /** Stops the series (removes it; its occurrences stay). */
  onStop: () => void;
}

export function DueRepeatFields(p: DueRepeatProps) {
  const { draft, set, mode } = p;
  // A series is due at a time of each of its days; so is a task made to repeat from the start.
  const timeOnly = mode === "series" || (mode === "occurrence" && draft.scope === "series") || (mode === "plain" && draft.repeat !== null);
  return (
    <div className="field-row due-repeat">
      <div className="field">
        <span>截止</span>
        <div className="due-inputs">
          {!timeOnly && (
            <input type="date" aria-label="截止日期" value={draft.dueDate} onChange={(e) => set({ dueDate: e.target.value })} data-testid="editor.dueDate" />
          )}
          {timeOnly && <span className="muted">每次当天</span>}
          <input type="time" aria-label="截止时间" value={draft.dueTime} onChange={(e) => set({ dueTime: e.target.value })} data-testid="editor.dueTime" />
          {(draft.dueDate || draft.dueTime) && (
            <button type="button" className="link" onClick={() => set({ dueDate: "", dueTime: "" })} data-testid="editor.dueClear">不设</button>
          )}
        </div>
        <small className="muted">{timeOnly ? "到点由桌宠或弹窗提醒" : "只填时间就按计划日期算；到点提醒"}</small>
      </div>
      <RepeatField {...p} />
    </div>
  );
}

function RepeatField({ draft, set, mode, series, today, onStop }: DueRepeatProps) {
  const [stopping, setStopping] = useState(false);
  const ofSeries = mode === "occurrence" && series;
  const editsRule = mode !== "occurrence" || draft.scope === "series";
  const stop = (
    <button type="button" className={stopping ? "link danger" : "link"} onClick={() => (stopping ? onStop() : setStopping(true))} data-testid="editor.repeatStop">
      {stopping ? "再点一次停止" : "停止重复"}
    </button>
  );
  const choose = (kind: RepeatKind | "none") => set({ repeat: kind === "none" ? null : repeatDraftFor(kind, draft.planDate, today) });
  const r = draft.repeat;
  return (
    <div className="field repeat-field">
      <span>重复</span>
      {ofSeries && (
        <div className="repeat-of">
          <span className="muted" data-testid="editor.repeatOf">{occurrenceLine(series)}</span>
          <div className="seg" role="group" aria-label="改哪些">
            <button type="button" className={draft.scope === "one" ? "on" : ""} aria-pressed={draft.scope === "one"} onClick={() => set({ scope: "one" })} data-testid="editor.scope.one">只改这一次</button>
            <button type="button" className={draft.scope === "series" ? "on" : ""} aria-pressed={draft.scope === "series"} onClick={() => set({ scope: "series" })} data-testid="editor.scope.series">改整个系列</button>
          </div>
        </div>
      )}
      {editsRule && (
        <div className="repeat-rule">
          <select value={r?.kind ?? "none"} aria-label="重复" onChange={(e) => choose(e.target.value as RepeatKind | "none")} data-testid="editor.repeat">
            {REPEAT_CHOICES.filter((c) => c.kind !== "none" || mode === "plain").map((c) => <option key={c.kind} value={c.kind}>{c.label}</option>)}
          </select>
          {r?.kind === "weekly" && (
            <div className="weekday-chips" role="group" aria-label="每周哪几天">
              {WEEKDAY_CHIPS.map((label, day) => {
                const on = r.weekdays.includes(day);
                return (
                  <button key={label} type="button" className={on ? "chip-btn on" : "chip-btn"} aria-pressed={on}
                    onClick={() => set({ repeat: { ...r, weekdays: on ? r.weekdays.filter((d) => d !== day) : [...r.weekdays, day] } })}>
                    {label}
                  </button>
                );
              })}
            </div>
          )}
          {r?.kind === "monthly" && (
            <label className="repeat-number">
              <input inputMode="numeric" value={r.monthDay} aria-label="每月几号" onChange={(e) => set({ repeat: { ...r, monthDay: e.target.value.replace(/\D+/g, "").slice(0, 2) } })} data-testid="editor.monthDay" />
              日<span className="muted">（没有这天的月份取最后一天）</span>
            </label>
          )}
          {r?.kind === "interval" && (
            <label className="repeat-number">
              每隔<input inputMode="numeric" value={r.every} aria-label="每隔几天" onChange={(e) => set({ repeat: { ...r, every: e.target.value.replace(/\D+/g, "").slice(0, 3) } })} data-testid="editor.every" />天
            </label>
          )}
          {r && r.kind !== "workdays" && (
            <label className="repeat-check">
              <input type="checkbox" checked={r.skipHolidays} onChange={(e) => set({ repeat: { ...r, skipHolidays: e.target.checked } })} />
              放假那天不安排
            </label>
          )}
        </div>
      )}
      {editsRule && r && (
        <small className="muted" data-testid="editor.repeatNext">
          {r.kind === "workdays" ? "按法定节假日和调休算 · " : ""}
          {mode === "plain" ? nextText(r, draft.planDate || today, today) : nextText(r, series?.repeat?.start ?? draft.planDate, tomorrowOf(today), today)}
        </small>
      )}
      {(mode === "series" || ofSeries) && stop}
    </div>
  );
}
