/** 未归类任务: tasks without a project, the first twelve with a chooser that files them. */

import { useStore } from "../components/useStore";
import type { AppState } from "../state/document";
import { unfiledTasks } from "./projectRules";
import { statusLook } from "./taskLook";
import { Icon } from "../components/icons";

export function UnfiledCard({ state }: { state: AppState }) {
  const store = useStore();
  const { count, shown } = unfiledTasks(state);
  return (
    <div className="card" data-testid="projects.unfiled">
      <div className="card-head">
        <h3>未归类任务</h3>
        <span className="hint">{count} 条</span>
      </div>
      {count === 0 ? (
        <div className="empty-line">都归好类了，挺整齐</div>
      ) : (
        <ul className="unfiled-list">
          {shown.map((t) => {
            const look = statusLook(t.status);
            return (
              <li key={t.id}>
                <span style={{ color: look.color }} aria-label={look.label}><Icon name={look.icon} size={14} /></span>
                <span className={t.status === "done" ? "struck grow" : "grow"}>{t.title}</span>
                <select aria-label={`把「${t.title}」归类到`} value="" onChange={(e) => e.target.value && store.ops.updateTask(t.id, { projectId: e.target.value })}>
                  <option value="">归类到…</option>
                  {state.projects.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
                </select>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
