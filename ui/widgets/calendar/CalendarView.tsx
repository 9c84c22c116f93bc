/** The plan calendar (section "calendar"): a month grid and the selected day beside it, where a task can be planned for that day. */

import { useEffect, useMemo, useRef, useState } from "react";
import { Icon } from "../../components/icons";
import { SectionTools } from "../../components/SectionTools";
import { useToday } from "../../components/useClock";
import type { AppState } from "../../state/document";
import { almanacFacts } from "./almanac";
import {
  cellModel, dayBefore, dayKind, dayLogView, dayTasks, monthCells, monthOfKey, monthScheduleNote, monthStats, monthTitle, shiftDay, shiftMonth, taskFigures,
  type MonthRef,
} from "./calendarRules";
import { DayDetail } from "./DayDetail";
import { dayStatus, scheduleOf } from "./holidays";
import { MonthGrid } from "./MonthGrid";
import "./calendar.css";

export interface CalendarViewProps {
  state: Pick<AppState, "tasks" | "logs" | "notes">;
  /** Plans a task for a day (the line under the selected day's tasks); the calendar only shows without it. */
  onAddTask?: (title: string, day: string) => void;
}

export function CalendarView({ state, onAddTask }: CalendarViewProps) {
  const today = useToday();
  const [month, setMonth] = useState<MonthRef>(() => monthOfKey(today));
  const [selected, setSelected] = useState(today);
  const focusSelected = useRef(false);
  const gridRef = useRef<HTMLDivElement>(null);

  const days = useMemo(
    () => monthCells(month).map((key) => (key ? { key, status: dayStatus(key), facts: almanacFacts(key) } : null)),
    [month],
  );
  const schedule = scheduleOf(month.year);
  const figures = useMemo(() => taskFigures(state.tasks), [state.tasks]);
  const stats = useMemo(() => monthStats(state.tasks, month), [state.tasks, month]);
  const cells = days.map((d) =>
    d ? cellModel(d.key, { today, selected, status: d.status, schedule, facts: d.facts, figures: figures.get(d.key), hasLog: Object.hasOwn(state.logs, d.key) }) : null,
  );
  const selectedFacts = useMemo(() => almanacFacts(selected), [selected]);
  const selectedStatus = useMemo(() => dayStatus(selected), [selected]);

  useEffect(() => {
    if (!focusSelected.current) return;
    focusSelected.current = false;
    gridRef.current?.querySelector<HTMLElement>(`[data-date="${selected}"]`)?.focus();
  }, [selected, month]);

  const moveBy = (from: string, n: number) => {
    const key = shiftDay(from, n);
    focusSelected.current = true;
    setSelected(key);
    setMonth(monthOfKey(key));
  };

  return (
    <div className="section-body cal-view" data-testid="calendar.view">
      <SectionTools>
        <button type="button" className="btn btn-ghost cal-step" title="上个月" aria-label="上个月" onClick={() => setMonth((m) => shiftMonth(m, -1))} data-testid="calendar.prevMonth">
          <span aria-hidden="true">‹</span>
        </button>
        <strong className="cal-month serif" data-testid="calendar.month">{monthTitle(month)}</strong>
        <button type="button" className="btn btn-ghost cal-step" title="下个月" aria-label="下个月" onClick={() => setMonth((m) => shiftMonth(m, 1))} data-testid="calendar.nextMonth">
          <span aria-hidden="true">›</span>
        </button>
        <button
          type="button"
          className="btn btn-mint"
          onClick={() => {
            setMonth(monthOfKey(today));
            setSelected(today);
          }}
          data-testid="calendar.today"
        >
          <Icon name="calendar" />回到今天
        </button>
      </SectionTools>
      <div className="cal-layout">
        <div ref={gridRef} className="cal-main">
          <MonthGrid cells={cells} planned={stats.planned} done={stats.done} schedule={monthScheduleNote(month, schedule)} onSelect={setSelected} onMove={moveBy} />
        </div>
        <DayDetail
          date={selected}
          facts={selectedFacts}
          kind={dayKind(selected, selectedStatus)}
          tasks={dayTasks(state.tasks, selected)}
          log={dayLogView(state.logs[selected], state.notes, selected)}
          onPreviousDay={() => setSelected(dayBefore(selected))}
          onAddTask={onAddTask && ((title) => onAddTask(title, selected))}
        />
      </div>
    </div>
  );
}
