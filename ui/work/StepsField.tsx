/** The editor's steps: tick, remove, and a line that adds one on Enter. The list is the draft's copy. */

import { useState } from "react";
import { Icon } from "../components/icons";
import { newId, type Subtask } from "../state/document";

export function StepsField({ steps, onChange }: { steps: Subtask[]; onChange: (steps: Subtask[]) => void }) {
  const [text, setText] = useState("");
  const add = () => {
    const title = text.trim();
    if (!title) return;
    onChange([...steps, { id: newId("sub"), title, done: false }]);
    setText("");
  };
  return (
    <div className="field">
      <span>子步骤</span>
      {steps.length > 0 && (
        <ul className="steps-edit">
          {steps.map((s) => (
            <li key={s.id}>
              <button type="button" className={s.done ? "tick on" : "tick"} aria-pressed={s.done} aria-label={s.title} onClick={() => onChange(steps.map((x) => (x.id === s.id ? { ...x, done: !x.done } : x)))}>
                {s.done && <Icon name="check" size={12} strokeWidth={2.6} />}
              </button>
              <span className={s.done ? "struck" : ""}>{s.title}</span>
              <button type="button" className="icon-btn" aria-label="删除这一步" title="删除这一步" onClick={() => onChange(steps.filter((x) => x.id !== s.id))}>
                <Icon name="x" size={14} />
              </button>
            </li>
          ))}
        </ul>
      )}
      <input
        value={text}
        placeholder="+ 加一步，回车，可拆成 2~5 步"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.ctrlKey && !e.metaKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            add();
          }
        }}
        data-testid="editor.step"
      />
    </div>
  );
}
