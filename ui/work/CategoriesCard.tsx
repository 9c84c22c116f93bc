/** The projects view's 分类 section: new category row, and the chips of the existing ones. */

import { useState } from "react";
import { Icon } from "../components/icons";
import { useStore } from "../components/useStore";
import type { AppState, Group } from "../state/document";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { Palette } from "./Palette";
import { categoriesInUse } from "./projectRules";
import { NEW_GROUP_COLOR, SUGGESTED_GROUP_NAMES } from "./taskLook";

export function CategoriesCard({ state }: { state: AppState }) {
  const store = useStore();
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [color, setColor] = useState<string>(NEW_GROUP_COLOR);
  const [removing, setRemoving] = useState<Group | null>(null);
  const categories = categoriesInUse(state);

  const create = () => {
    store.ops.addGroup(name, color);
    if (!name.trim()) return;
    setName("");
    setOpen(false);
  };

  return (
    <div className="card" data-testid="projects.groups">
      <div className="card-head">
        <h3>分类</h3>
        <span className="hint">先有分类，建项目时才能挑</span>
        <span className="grow" />
        <button type="button" className="btn btn-mint" aria-expanded={open} onClick={() => setOpen((o) => !o)} data-testid="projects.groups.new">
          <Icon name="plus" />新建分类
        </button>
      </div>
      {open && (
        <div className="new-row" data-testid="projects.groups.row">
          <input
            autoFocus
            value={name}
            placeholder="分类名称，比如「信息化建设工作」"
            aria-label="分类名称"
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && !e.nativeEvent.isComposing && create()}
            data-testid="projects.groups.name"
          />
          <span className="chips">
            {SUGGESTED_GROUP_NAMES.map((n) => (
              <button key={n} type="button" className="chip-btn" onClick={() => setName(n)}>{n}</button>
            ))}
          </span>
          <Palette value={color} onChange={setColor} label="分类颜色" />
          <button type="button" className="btn btn-primary" onClick={create} data-testid="projects.groups.create">建分类</button>
        </div>
      )}
      {categories.length === 0 ? (
        <div className="empty-line">还没有分类，点右上角「新建分类」加一个</div>
      ) : (
        <div className="chips">
          {categories.map(({ group, projects }) => (
            <span key={group.id} className="group-chip" data-testid="projects.group">
              <span className="dot" style={{ background: group.color }} />
              <strong>{group.name}</strong>
              <span className="muted">{projects} 个项目用</span>
              <button type="button" className="icon-btn" aria-label={`删除分类「${group.name}」`} title="删除分类" onClick={() => setRemoving(group)}>
                <Icon name="x" size={13} />
              </button>
            </span>
          ))}
        </div>
      )}
      {removing && (
        <ConfirmDialog
          question={`删除分类「${removing.name}」？项目和任务都保留，只是不再带这个分类。`}
          onCancel={() => setRemoving(null)}
          onConfirm={() => {
            store.ops.removeGroup(removing.id);
            setRemoving(null);
          }}
        />
      )}
    </div>
  );
}
