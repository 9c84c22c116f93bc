/** The new-project row: name, colour and the categories the project will carry. */

import { useRef, useState } from "react";
import { useStore } from "../components/useStore";
import type { Group } from "../state/document";
import { Palette } from "./Palette";
import { allOrNone, toggledGroups } from "./projectRules";
import { NEW_PROJECT_COLOR } from "./taskLook";

export function NewProjectCard({ groups }: { groups: Group[] }) {
  const store = useStore();
  const [name, setName] = useState("");
  const [color, setColor] = useState<string>(NEW_PROJECT_COLOR);
  const [chosen, setChosen] = useState<string[]>([]);
  const sorted = [...groups].sort((a, b) => a.order - b.order);
  // A category removed meanwhile is no longer offered, so it is not handed to the new project either.
  const live = chosen.filter((id) => groups.some((g) => g.id === id));
  const all = allOrNone(live, groups);

  const nameRef = useRef<HTMLInputElement>(null);
  const create = () => {
    // A blank name creates nothing and keeps the chosen categories for the name still to come.
    if (!name.trim()) return nameRef.current?.focus();
    store.ops.addProject(name, color, live);
    setName("");
    setChosen([]);
  };

  return (
    <div className="card" data-testid="projects.new">
      <div className="new-row">
        <input
          ref={nameRef}
          className="grow"
          value={name}
          placeholder="新项目名称，比如「2026年12月11日工作日志」"
          aria-label="新项目名称"
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && !e.nativeEvent.isComposing && create()}
          data-testid="projects.new.name"
        />
        <Palette value={color} onChange={setColor} label="项目颜色" />
        <button type="button" className="btn btn-primary" onClick={create} data-testid="projects.new.create">新建项目</button>
      </div>
      <div className="carry-row">
        <span className="muted">这个项目要用到的分类</span>
        {sorted.length === 0 ? (
          <span className="muted">还没有分类，先去上面建一个</span>
        ) : (
          <>
            {sorted.map((g) => {
              const on = live.includes(g.id);
              return (
                <button key={g.id} type="button" className={on ? "chip-btn on" : "chip-btn"} aria-pressed={on} onClick={() => setChosen(toggledGroups(live, g.id))}>
                  {on ? `✓ ${g.name}` : g.name}
                </button>
              );
            })}
            <button type="button" className="chip-btn quiet" onClick={() => setChosen(all.next)} data-testid="projects.new.all">{all.label}</button>
          </>
        )}
      </div>
    </div>
  );
}
