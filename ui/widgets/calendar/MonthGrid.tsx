/** The month grid: weekday heads, one button per day, the footer with the month's figures. */

import type { KeyboardEvent } from "react";
import { Icon } from "../../components/icons";
import { donePercent, WEEKDAY_HEADS, type CellModel } from "./calendarRules";

export interface MonthGridProps {
  cells: (CellModel | null)[];
  planned: number;
  done: number;
  /** Said under the grid when the month's holidays are projected or unknown. */
  schedule: { text: string; note: string } | null;
  onSelect: (key: string) => void;
  /** Arrow keys: move the selection by this many days. */
  onMove: (from: string, days: number) => void;
}

const ARROWS: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };

function DayCell({ c, onSelect, onMove }: { c: CellModel } & Pick<MonthGridProps, "onSelect" | "onMove">) {
  const onKeyDown = (e: KeyboardEvent) => {
    const days = ARROWS[e.key];
    if (days === undefined) return;
    e.preventDefault();
    onMove(c.key, days);
  };
  const pct = c.figures ? donePercent(c.figures) : 0;
  return (
    <button
      type="button"
      className={`cal-cell cal-bg-${c.background}`}
      aria-pressed={c.background === "selected"}
      data-date={c.key}
      data-testid="calendar.day"
      onClick={() => onSelect(c.key)}
      onKeyDown={onKeyDown}
    >
      <span className="cal-line1">
        <span className={`cal-num${c.isToday ? " cal-num-today" : c.rest ? " cal-num-rest" : ""}`}>{c.day}</span>
        {c.badge && (
          <span
            className={`cal-badge cal-badge-${c.badge.text === "休" ? "off" : "work"}${c.badge.projected ? " cal-badge-projected" : ""}`}
            title={c.badge.title}
            data-testid="calendar.badge"
          >
            {c.badge.text}
          </span>
        )}
        {c.todayBadge && (
          <span className="cal-badge cal-badge-today" title="今天">
            <span className="cal-today-long">今天</span>
            <span className="cal-today-short" aria-hidden="true">今</span>
          </span>
        )}
        {c.hasLog && <span className="cal-log" title="有日志" data-testid="calendar.log"><Icon name="book" size={12} /></span>}
      </span>
      <span className={`cal-label cal-label-${c.label?.kind ?? "none"}`} title={c.label?.text} data-testid="calendar.label">{c.label?.text ?? ""}</span>
      <span className="cal-line3">
        {c.figures ? (
          <>
            <span>{c.figures.done}/{c.figures.total} 完成</span>
            <span className="cal-bar"><span className={pct >= 100 ? "cal-bar-full" : ""} style={{ width: `${pct}%` }} /></span>
          </>
        ) : (
          <span className="muted">{c.idleText}</span>
        )}
      </span>
    </button>
  );
}

export function MonthGrid({ cells, planned, done, schedule, onSelect, onMove }: MonthGridProps) {
  return (
    <div className="card cal-grid-card" data-testid="calendar.grid">
      <div className="cal-grid" role="group" aria-label="月历">
        {WEEKDAY_HEADS.map((h) => <span key={h} className="cal-head">{h}</span>)}
        {cells.map((c, i) => (c ? <DayCell key={c.key} c={c} onSelect={onSelect} onMove={onMove} /> : <span key={`empty-${i}`} className="cal-empty" data-testid="calendar.empty" />))}
      </div>
      <div className="cal-foot">
        <span data-testid="calendar.monthStats">本月 {planned} 项任务 · 完成 {done}</span>
        {schedule && (
          <span className="cal-schedule" title={schedule.note} data-testid="calendar.schedule">
            {schedule.text}
          </span>
        )}
        <span className="cal-legend">
          <span><span className="cal-badge cal-badge-off">休</span>放假</span>
          <span><span className="cal-badge cal-badge-work">班</span>补班</span>
          <span><span className="cal-log"><Icon name="book" size={12} /></span>有日志</span>
        </span>
      </div>
    </div>
  );
}
