/** The inline editors of the time records: a session (or a new one, 补一段) and a sampled run. */

import { useState, type ReactNode } from "react";
import type { ActivityCategory, AppState, SlicePiece } from "../../state/document";
import type { StoreOps } from "../../state/store";
import type { DayEntry } from "../../state/timeEntries";
import { FORM_TEXTS, cutInstant, cutPlace, cutSuggestion, sessionDraft, sessionSaving, slicesOf, targetsOf, type SessionDraft } from "./entryForm";
import { CATEGORY_CHOICES, projectChoices, taskChoices, type SampledRow } from "./entryRows";

interface EditorBase {
  state: AppState;
  ops: StoreOps;
  day: string;
  onClose: () => void;
}

function Problem({ text }: { text: string | null }) {
  return text ? <p className="record-problem" role="alert" data-testid="records.problem">{text}</p> : null;
}

function TimeField({ label, value, onChange, testId, onEnter }: { label: string; value: string; onChange: (v: string) => void; testId: string; onEnter?: () => void }) {
  return (
    <label className="record-field">
      <span>{label}</span>
      {/* A text field rather than type="time", whose look follows the system's locale (AM/PM). */}
      <input
        className="record-time"
        value={value}
        inputMode="numeric"
        maxLength={5}
        placeholder="09:30"
        aria-label={label}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== "Enter" || !onEnter) return;
          e.preventDefault();
          e.stopPropagation();
          onEnter();
        }}
        data-testid={testId}
      />
    </label>
  );
}

/** A cut typed as a time, with its own button. */
function CutField({ day, start, end, onCut }: { day: string; start: number; end: number; onCut: (at: number) => string | null }) {
  const [text, setText] = useState(() => cutSuggestion(start, end));
  const [problem, setProblem] = useState<string | null>(null);
  const cut = () => {
    const c = cutInstant(day, text, start, end);
    setProblem(c.ok ? onCut(c.at) : c.problem);
  };
  return (
    <div className="record-cut">
      <TimeField label="从这儿拆成两段" value={text} onChange={setText} testId="records.cutAt" onEnter={cut} />
      <button type="button" className="btn btn-ghost small" onClick={cut} data-testid="records.cut">
        拆开
      </button>
      <Problem text={problem} />
    </div>
  );
}

/** Escape closes the editor; Enter in one of its fields does what its first button does. */
function EditorFrame({ children, testId, onEnter, onClose }: { children: ReactNode; testId: string; onEnter: () => void; onClose: () => void }) {
  return (
    <div
      className="record-editor"
      data-testid={testId}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          onClose();
        } else if (e.key === "Enter" && e.target instanceof HTMLInputElement && e.target.closest(".record-fields")) {
          e.preventDefault();
          onEnter();
        }
      }}
    >
      {children}
    </div>
  );
}

/** A session's editor; without `entry`, a new session added by hand. */
export function SessionEditor({ state, ops, day, entry, now, onClose }: EditorBase & { entry?: DayEntry; now: number }) {
  const [form, setForm] = useState<SessionDraft>(() => sessionDraft(day, now, entry, state.running));
  const [problem, setProblem] = useState<string | null>(null);
  const tasks = taskChoices(state, day, entry?.taskId ?? null);
  const set = (changes: Partial<SessionDraft>) => setForm((f) => ({ ...f, ...changes }));
  const save = () => {
    const s = sessionSaving(day, form, now, state.running, entry);
    if (!s.ok) return setProblem(s.problem);
    if (entry ? ops.updateEntry(day, entry.id, s.draft) : ops.addEntry(day, s.draft)) onClose();
  };
  const remove = () => {
    if (entry && ops.removeEntry(day, entry.id)) onClose();
  };
  const split = (at: number) => {
    if (!entry || !ops.splitEntry(day, entry.id, at)) return FORM_TEXTS.cutOutside;
    onClose();
    return null;
  };
  return (
    <EditorFrame testId={entry ? "records.sessionEditor" : "records.newSession"} onEnter={save} onClose={onClose}>
      <div className="record-fields">
        <label className="record-field wide">
          <span>任务</span>
          <select value={form.taskId} onChange={(e) => set({ taskId: e.target.value })} data-testid="records.task">
            <option value="">{tasks.length ? "选一个任务" : "这天没有任务，先去计划里加一个"}</option>
            {tasks.map((t) => <option key={t.value} value={t.value}>{t.label}</option>)}
          </select>
        </label>
        <TimeField label="开始" value={form.start} onChange={(v) => set({ start: v })} testId="records.start" />
        <TimeField label="结束" value={form.end} onChange={(v) => set({ end: v })} testId="records.end" />
      </div>
      <Problem text={problem} />
      <div className="record-actions">
        <button type="button" className="btn btn-primary small" onClick={save} data-testid="records.save">{entry ? "保存" : "补上这段"}</button>
        <button type="button" className="btn btn-quiet small" onClick={onClose}>取消</button>
        {entry && (
          <>
            <span className="grow" />
            <button type="button" className="btn btn-danger small" onClick={remove} data-testid="records.remove">删除这段</button>
          </>
        )}
      </div>
      {entry && <CutField day={day} start={entry.start} end={entry.end} onCut={split} />}
      <p className="record-note">改了的时间会从相邻的段里让出来；任务的累计时长跟着变。</p>
    </EditorFrame>
  );
}

/** "task:ID" or "project:ID" of what a sampled run is given to, or "". */
const assignedValue = (row: SampledRow) => (row.taskId ? `task:${row.taskId}` : row.projectId ? `project:${row.projectId}` : "");

function assignment(value: string): SlicePiece {
  if (value.startsWith("task:")) return { taskId: value.slice(5) };
  if (value.startsWith("project:")) return { projectId: value.slice(8) };
  return { taskId: null, projectId: null };
}

/** A sampled run's editor: its category, what it was spent on, a cut, deleting and taking back. */
export function SampledEditor({ state, ops, day, row, onClose }: EditorBase & { row: SampledRow }) {
  const [category, setCategory] = useState<ActivityCategory>(row.category);
  const [assigned, setAssigned] = useState(assignedValue(row));
  const tasks = taskChoices(state, day, row.taskId);
  const projects = projectChoices(state, row.projectId);
  const targets = targetsOf(row.pieces);
  /** Runs a correction of the run and closes the editor. */
  const then = (correct: () => void) => () => {
    correct();
    onClose();
  };
  const save = then(() => {
    const changes: SlicePiece = { ...(category !== row.category ? { category } : {}), ...(assigned !== assignedValue(row) ? assignment(assigned) : {}) };
    if (Object.keys(changes).length) ops.correctSlices(day, targets, changes);
  });
  const cut = (at: number) => {
    const place = cutPlace(row.pieces, at);
    if (!place) return FORM_TEXTS.cutOutside;
    ops.cutSlice(day, place.slice, place.at);
    onClose();
    return null;
  };
  return (
    <EditorFrame testId="records.sampledEditor" onEnter={save} onClose={onClose}>
      <p className="record-titles muted" title={row.titles}>{row.titles || "没有窗口标题"}</p>
      <div className="record-fields">
        <label className="record-field">
          <span>算作</span>
          <select value={category} onChange={(e) => setCategory(e.target.value as ActivityCategory)} data-testid="records.category">
            {CATEGORY_CHOICES.map((c) => <option key={c.value} value={c.value}>{c.label}</option>)}
          </select>
        </label>
        <label className="record-field wide">
          <span>归到</span>
          <select value={assigned} onChange={(e) => setAssigned(e.target.value)} data-testid="records.assign">
            <option value="">不归到任务或项目</option>
            {tasks.length > 0 && <optgroup label="这天的任务">{tasks.map((t) => <option key={t.value} value={`task:${t.value}`}>{t.label}</option>)}</optgroup>}
            {projects.length > 0 && <optgroup label="项目">{projects.map((p) => <option key={p.value} value={`project:${p.value}`}>{p.label}</option>)}</optgroup>}
          </select>
        </label>
      </div>
      <div className="record-actions">
        <button type="button" className="btn btn-primary small" onClick={save} data-testid="records.save">保存</button>
        <button type="button" className="btn btn-quiet small" onClick={onClose}>取消</button>
        <span className="grow" />
        {row.edited && (
          <button type="button" className="btn btn-ghost small" onClick={then(() => ops.restoreSlices(day, slicesOf(row.pieces)))} data-testid="records.restore">
            还原成采集时的样子
          </button>
        )}
        {row.deleted ? (
          <button type="button" className="btn btn-mint small" onClick={then(() => ops.correctSlices(day, targets, { deleted: false }))} data-testid="records.undelete">
            不删了
          </button>
        ) : (
          <button type="button" className="btn btn-danger small" onClick={then(() => ops.correctSlices(day, targets, { deleted: true }))} data-testid="records.remove">
            删掉这段
          </button>
        )}
      </div>
      <CutField day={day} start={row.start} end={row.end} onCut={cut} />
    </EditorFrame>
  );
}
