/** One project card: its categories, figures, progress and the task list by category. */

import { memo, useState } from "react";
import { Icon } from "../components/icons";
import { useStore } from "../components/useStore";
import type { AppState, Task } from "../state/document";
import { formatDuration } from "../state/dates";
import { currentPlanDay } from "../state/planDays";
import { monthDay, projectSections, toggledGroups, type ProjectFigures } from "./projectRules";
import { statusLook } from "./taskLook";

export interface ProjectCardProps {
  figures: ProjectFigures;
  state: AppState;
  tasks: Task[];
  onNewTask: (projectId: string) => void;
  onEdit: (task: Task) => void;
  onRemove: (projectId: string) => void;
}

export const ProjectCard = memo(function ProjectCard({ figures: f, state, tasks, onNewTask, onEdit, onRemove }: ProjectCardProps) {
  const store = useStore();
  const [open, setOpen] = useState(false);
  const p = f.project;
  const groups = [...state.groups].sort((a, b) => a.order - b.order);
  const newHint = `在「${p.name}」下新建任务`;

  return (
    <div className="card project-card" data-testid="projects.card" data-project={p.id}>
      <div className="project-head">
        <span className="dot big" style={{ background: p.color }} />
        <strong className="project-name">{p.name}</strong>
        <button type="button" className="icon-btn" aria-label={newHint} title={newHint} onClick={() => onNewTask(p.id)}><Icon name="plus" /></button>
        <button type="button" className="icon-btn" aria-label="删除项目" title="删除项目" onClick={() => onRemove(p.id)}><Icon name="x" /></button>
      </div>

      <div className="chips">
        {groups.length === 0 && <span className="muted small">还没有分类，先去上面建一个</span>}
        {groups.map((g) => {
          const on = p.groupIds.includes(g.id);
          return (
            <button
              key={g.id}
              type="button"
              className={on ? "chip-btn small on" : "chip-btn small"}
              aria-pressed={on}
              title={on ? "点击取消这个分类" : "点击把任务也归到这个分类"}
              onClick={() => store.ops.updateProject(p.id, { groupIds: toggledGroups(p.groupIds, g.id) })}
            >
              {g.name}
            </button>
          );
        })}
      </div>

      <div className="project-done"><strong>{f.done}</strong><span>/ {f.total} 项完成</span></div>
      <div className="progress" role="progressbar" aria-valuenow={f.percent} aria-valuemin={0} aria-valuemax={100}>
        <span style={{ width: `${f.percent}%`, background: p.color }} />
      </div>
      <div className="project-line muted">
        <span>本周 {f.weekDone} 项</span>
        <span>累计 {formatDuration(f.spentMin)}</span>
        {f.postponed > 0 && <span>顺延 {f.postponed}</span>}
      </div>

      <button type="button" className="link project-toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)} data-testid="projects.card.toggle">
        {open ? "收起" : `任务 ${tasks.length}`}
      </button>
      {open && <ProjectTasks state={state} tasks={tasks} projectId={p.id} onEdit={onEdit} />}
    </div>
  );
});

function ProjectTasks({ state, tasks, projectId, onEdit }: { state: AppState; tasks: Task[]; projectId: string; onEdit: (t: Task) => void }) {
  const project = state.projects.find((p) => p.id === projectId);
  if (!project || tasks.length === 0) return <div className="empty-line">还没有任务，点右上角的 ＋ 加一条</div>;
  return (
    <div className="project-tasks">
      {projectSections(state, project, tasks).map((s) => (
        <div key={s.key || "unchosen"} className="project-section" data-testid="projects.section">
          <div className="project-section-head">
            <span className="dot" style={{ background: s.color }} />
            <span>{s.name}</span>
            <span className="muted">{s.tasks.length} 条</span>
          </div>
          {s.tasks.map((t) => {
            const look = statusLook(t.status);
            return (
              <button key={t.id} type="button" className="project-task" onClick={() => onEdit(t)}>
                <span style={{ color: look.color }} aria-label={look.label}><Icon name={look.icon} size={14} /></span>
                <span className={t.status === "done" ? "struck grow" : "grow"}>{t.title}</span>
                <span className="muted">{monthDay(currentPlanDay(t))}</span>
              </button>
            );
          })}
        </div>
      ))}
    </div>
  );
}
