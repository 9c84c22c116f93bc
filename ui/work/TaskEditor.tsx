/** The task editor dialog: every field of a task, saved through the store's operations. */

import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Icon } from "../components/icons";
import { modifierEnterHint } from "../components/keys";
import { useFocusTrap } from "../components/useFocusTrap";
import { useToday } from "../components/useClock";
import { useStore } from "../components/useStore";
import type { AppState, Task } from "../state/document";
import { askForBrowserNotifications } from "../state/notify";
import { DueRepeatFields } from "./DueRepeatFields";
import {
  ESTIMATE_PRESETS, canSave, categoryChoice, changeProject, digitsOnly, draftOf, isSaveKey, newDraft, saveDraft,
  type Draft, type EditorDefaults,
} from "./editorRules";
import { OverWindow } from "./OverWindow";
import { editorMode, seriesOf } from "./repeatEditor";
import { StepsField } from "./StepsField";
import { tagChoices } from "./tagFilter";
import { TagsField } from "./TagsField";
import { PRIORITIES, STATUSES, activeProjects } from "./taskLook";
import "./work.css";
import "./editor.css";

export interface EditorRequest {
  /** The task to edit, or null for a new one. */
  task: Task | null;
  defaults: EditorDefaults;
}

export const TITLE_FOCUS_DELAY_MS = 60;

export function TaskEditor({ request, state, onClose }: { request: EditorRequest; state: AppState; onClose: () => void }) {
  const store = useStore();
  const original = request.task;
  const today = useToday();
  const [series] = useState(() => (original ? seriesOf(original, state.tasks) : null));
  const mode = editorMode(original, state.tasks);
  const [draft, setDraft] = useState<Draft>(() => (original ? draftOf(original, series) : newDraft(request.defaults, state.projects)));
  const [confirmDelete, setConfirmDelete] = useState(false);
  const titleRef = useRef<HTMLInputElement>(null);
  const dialog = useFocusTrap<HTMLDivElement>();

  useEffect(() => {
    const id = setTimeout(() => titleRef.current?.focus(), TITLE_FOCUS_DELAY_MS);
    return () => clearTimeout(id);
  }, []);

  const set = (changes: Partial<Draft>) => setDraft((d) => ({ ...d, ...changes }));
  const save = () => {
    if (!saveDraft(store.ops, draft, original, series, today)) return titleRef.current?.focus();
    // Where the host shows no notifications, the browser may: it asks once, on this action.
    if (draft.dueTime) askForBrowserNotifications();
    onClose();
  };
  // A series, and a task made to repeat from the start, are planned from a first day on.
  const startsSeries = mode === "series" || (mode === "plain" && !original && draft.repeat !== null);
  const heading = mode === "series" ? "编辑重复任务" : original ? "编辑任务" : "新建任务";
  // Stopping removes the series; the occurrences made so far stay as they are.
  const stopSeries = () => {
    const id = mode === "series" ? original?.id : series?.id;
    if (id) store.ops.removeTask(id);
    onClose();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape") {
      e.preventDefault();
      onClose();
    } else if (isSaveKey(e.nativeEvent)) {
      e.preventDefault();
      save();
    }
  };

  // An archived project stays in the list while it is the task's own, so saving keeps it.
  const projects = activeProjects(state.projects);
  const own = state.projects.find((p) => p.id === draft.projectId);
  if (own && own.archived) projects.push(own);
  const categories = categoryChoice(state.groups, state.projects, draft);
  const knownTags = useMemo(() => tagChoices(state.tasks), [state.tasks]);

  return (
    <OverWindow>
      <div className="editor-backdrop" data-testid="editor.backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
        <div ref={dialog} className="editor card" role="dialog" aria-modal="true" aria-label={heading} tabIndex={-1} data-testid="editor" onKeyDown={onKeyDown}>
          <div className="editor-head">
            <h2>{heading}</h2>
            <button type="button" className="icon-btn" aria-label="关闭" title="关闭" onClick={onClose} data-testid="editor.close"><Icon name="x" /></button>
          </div>

          <div className="editor-body">
            <label className="field">
              <span>要做什么</span>
              <input ref={titleRef} value={draft.title} placeholder="比如：把天气时钟的 PCB 走线画完" onChange={(e) => set({ title: e.target.value })} data-testid="editor.title" />
            </label>

            <TagsField title={draft.title} known={knownTags} onTitle={(title) => set({ title })} />

            <div className="field-row">
              <label className="field">
                <span>归属项目</span>
                <select value={draft.projectId ?? ""} onChange={(e) => setDraft((d) => changeProject(d, e.target.value || null, state.projects))} data-testid="editor.project">
                  <option value="">不归属项目</option>
                  {projects.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
                </select>
              </label>
              <label className="field">
                <span>工作分类</span>
                <select value={draft.groupId ?? ""} disabled={categories.disabled} onChange={(e) => set({ groupId: e.target.value || null })} data-testid="editor.group">
                  <option value="">{categories.emptyLabel}</option>
                  {categories.groups.map((g) => <option key={g.id} value={g.id}>{g.name}</option>)}
                </select>
                <small className="muted">只能从项目已选的分类里挑；日报就按这个分类分段</small>
              </label>
            </div>

            <div className="field-row">
              <label className="field">
                <span>{startsSeries ? "从哪天开始" : "计划日期"}</span>
                <input type="date" value={draft.planDate} onChange={(e) => set({ planDate: e.target.value })} data-testid="editor.date" />
              </label>
              <div className="field">
                <span>优先级</span>
                <div className="seg" role="group" aria-label="优先级">
                  {PRIORITIES.map((p) => (
                    <button key={p.priority} type="button" className={draft.priority === p.priority ? "on" : ""} aria-pressed={draft.priority === p.priority} onClick={() => set({ priority: p.priority })}>
                      {p.label}
                    </button>
                  ))}
                </div>
              </div>
              {!startsSeries && (
                <label className="field">
                  <span>状态</span>
                  <select value={draft.status} onChange={(e) => set({ status: e.target.value as Draft["status"] })} data-testid="editor.status">
                    {STATUSES.map((s) => <option key={s.status} value={s.status}>{s.label}</option>)}
                  </select>
                </label>
              )}
            </div>

            <DueRepeatFields draft={draft} set={set} mode={mode} series={series} today={today} onStop={stopSeries} />

            <div className="field">
              <span>预计耗时（分钟）</span>
              <div className="estimate">
                {ESTIMATE_PRESETS.map((m) => (
                  <button key={m} type="button" className={draft.estimate === String(m) ? "chip-btn on" : "chip-btn"} aria-pressed={draft.estimate === String(m)} onClick={() => set({ estimate: String(m) })}>{m}</button>
                ))}
                <input inputMode="numeric" placeholder="自定义" aria-label="自定义" value={draft.estimate} onChange={(e) => set({ estimate: digitsOnly(e.target.value) })} data-testid="editor.estimate" />
              </div>
            </div>

            <label className="field">
              <span>备注</span>
              <textarea rows={3} value={draft.note} placeholder="思路、链接、验收标准，随手记两句" onChange={(e) => set({ note: e.target.value })} data-testid="editor.note" />
            </label>

            <StepsField steps={draft.subtasks} onChange={(subtasks) => set({ subtasks })} />
          </div>

          <div className="editor-foot">
            <span className="muted">{modifierEnterHint()} 保存</span>
            <span className="grow" />
            {original && (
              <button
                type="button"
                className={confirmDelete ? "btn btn-danger" : "btn btn-quiet"}
                onClick={() => {
                  if (!confirmDelete) return setConfirmDelete(true);
                  store.ops.removeTask(original.id);
                  onClose();
                }}
                data-testid="editor.delete"
              >
                {confirmDelete ? "再点一次删除" : "删除"}
              </button>
            )}
            <button type="button" className="btn btn-ghost" onClick={onClose}>取消</button>
            <button type="button" className="btn btn-primary" disabled={!canSave(draft)} onClick={save} data-testid="editor.save">
              {original ? "保存修改" : "创建任务"}
            </button>
          </div>
        </div>
      </div>
    </OverWindow>
  );
}
