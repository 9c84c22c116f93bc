/** The plan view's list of repeating tasks: each series, its rule and its next day; folded by default. */

import { useState } from "react";
import { Icon } from "../components/icons";
import type { Task } from "../state/document";
import { nextOccurrence, repeatText } from "../state/repeat";
import { dayName, tomorrowOf } from "./repeatEditor";
import "./dueRepeat.css";

export function RepeatList({ series, today, onEdit }: { series: readonly Task[]; today: string; onEdit: (series: Task) => void }) {
  const [open, setOpen] = useState(false);
  if (series.length === 0) return null;
  return (
    <div className="repeat-list" data-testid="plan.repeats">
      <button type="button" className="link repeat-list-toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)} data-testid="plan.repeats.toggle">
        <Icon name="repeat" size={13} /> 重复任务 {series.length} 个{open ? " · 收起" : ""}
      </button>
      {open && (
        <ul className="repeat-rows">
          {series.map((s) => {
            // Today's has been made already: the next is the one to come.
            const next = nextOccurrence(s.repeat!, tomorrowOf(today));
            return (
              <li key={s.id}>
                <button type="button" className="link" title="点击编辑" onClick={() => onEdit(s)} data-testid="plan.repeats.row">
                  <span className="title">{s.title}</span>
                  <span className="rule">{repeatText(s.repeat!)}{s.due?.time ? ` · ${s.due.time} 截止` : ""}</span>
                  <span className="next">{next ? `下一次 ${dayName(next, today)}` : "一年内没有"}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
