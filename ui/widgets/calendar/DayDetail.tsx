/** The panel beside the grid: the selected day's almanac, tasks and log. */

import { useState } from "react";
import { Icon } from "../../components/icons";
import { formatDuration } from "../../state/dates";
import type { Task, TaskStatus } from "../../state/document";
import type { AlmanacFacts } from "./almanac";
import { weekdayChar, type DayKind, type DayLogView } from "./calendarRules";

export interface DayDetailProps {
  date: string;
  facts: AlmanacFacts | null;
  /** "放假 · 春节", "补班 · 春节调休", "周末休息" or "工作日", or that the year's holidays are not known. */
  kind: DayKind;
  tasks: Task[];
  log: DayLogView;
  onPreviousDay: () => void;
  /** Plans a task with this title for the day; without it the panel only shows. */
  onAddTask?: (title: string) => void;
}

const STATUS: Record<TaskStatus, { label: string; color: string }> = {
  todo: { label: "待完成", color: "#b6c2a8" },
  doing: { label: "进行中", color: "#58ad7d" },
  done: { label: "已完成", color: "#6ba348" },
  postponed: { label: "已顺延", color: "#cfa245" },
};

function StatusMark({ status }: { status: TaskStatus }) {
  const { label, color } = STATUS[status];
  return (
    <span className="cal-status" style={{ color }} title={label} aria-label={label}>
      {status === "doing" ? (
        <svg width={14} height={14} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" aria-hidden="true">
          <circle cx="12" cy="13" r="8" /><path d="M12 9v4l2 2M10 2h4" />
        </svg>
      ) : (
        <Icon name={status === "todo" ? "plan" : status === "done" ? "check" : "refresh"} size={14} strokeWidth={2} />
      )}
    </span>
  );
}

function Almanac({ facts, kind }: { facts: AlmanacFacts; kind: DayKind }) {
  return (
    <div className="cal-almanac" data-testid="calendar.almanac">
      <div className="cal-almanac-head">
        <strong className="serif cal-lunar">{facts.lunarDate}</strong>
        <span className="muted">{facts.year}</span>
        {facts.solarTerm && <span className="chip">{facts.solarTerm}</span>}
        <span className={kind.note ? "chip cal-kind cal-kind-unsure" : "chip cal-kind"} title={kind.note ?? undefined} data-testid="calendar.kind">
          {kind.text}
        </span>
      </div>
      <div className="cal-almanac-line">值星 {facts.zhiXing} · 宿 {facts.xiu} · 纳音 {facts.naYin}</div>
      <div className="cal-yiji">
        <div>
          <div className="cal-yi"><Icon name="check" size={14} strokeWidth={2.2} />宜</div>
          <div>{facts.yi.length ? facts.yi.join("、") : "诸事不宜"}</div>
        </div>
        <div>
          <div className="cal-ji"><Icon name="cross" size={14} strokeWidth={2.2} />忌</div>
          <div>{facts.ji.length ? facts.ji.join("、") : "百无禁忌"}</div>
        </div>
      </div>
      <div className="cal-almanac-line cal-almanac-foot">
        <span>冲 {facts.chong} · 煞{facts.sha}</span>
        <span>下个节气 {facts.nextTerm.name} {facts.nextTerm.date}</span>
      </div>
    </div>
  );
}

/** "+ 给这天加个任务，回车": a line under the day's tasks that plans one more for the day. */
function AddTaskLine({ date, onAdd }: { date: string; onAdd: (title: string) => void }) {
  const [text, setText] = useState("");
  return (
    <input
      className="cal-add"
      value={text}
      placeholder="+ 给这天加个任务，回车"
      aria-label={`给 ${date} 加个任务`}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        if (e.key !== "Enter" || e.nativeEvent.isComposing || !text.trim()) return;
        onAdd(text.trim());
        setText("");
      }}
      data-testid="calendar.addTask"
    />
  );
}

export function DayDetail({ date, facts, kind, tasks, log, onPreviousDay, onAddTask }: DayDetailProps) {
  const done = tasks.filter((t) => t.status === "done").length;
  return (
    <aside className="card cal-detail" data-testid="calendar.detail">
      <div className="cal-detail-head">
        <strong className="serif" data-testid="calendar.detailDate">{date}</strong>
        <span className="muted">周{weekdayChar(date)}</span>
        <span className="chip cal-detail-count">{done}/{tasks.length} 完成</span>
      </div>
      {facts && <Almanac facts={facts} kind={kind} />}
      <ul className="cal-tasks" data-testid="calendar.tasks">
        {tasks.length === 0 && <li className="muted cal-none">这天没有安排任务</li>}
        {tasks.map((t) => (
          <li key={t.id} className={t.status === "done" ? "cal-task cal-task-done" : "cal-task"}>
            <StatusMark status={t.status} />
            <span className="cal-task-title">{t.title}</span>
            {t.spentMin > 0.5 && <span className="muted cal-task-spent">{formatDuration(t.spentMin)}</span>}
          </li>
        ))}
      </ul>
      {onAddTask && <AddTaskLine key={date} date={date} onAdd={onAddTask} />}
      <div className="cal-log-box" data-testid="calendar.dayLog">
        <strong>当天日志</strong>
        <div className={log.text ? "cal-log-text" : "cal-log-text muted"}>{log.text ?? "这天还没生成日志"}</div>
        {(log.clockIn || log.clockOut || log.notes > 0) && (
          <div className="muted cal-log-meta">
            {log.clockIn && <span>上班 {log.clockIn}</span>}
            {log.clockOut && <span>下班 {log.clockOut}</span>}
            {log.notes > 0 && <span>· 随手记 {log.notes} 条</span>}
          </div>
        )}
      </div>
      <button type="button" className="btn btn-ghost cal-prev-day" onClick={onPreviousDay} data-testid="calendar.previousDay">看前一天</button>
    </aside>
  );
}
