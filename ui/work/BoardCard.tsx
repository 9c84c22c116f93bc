/** One card of the board: title, note, facts, steps and the card's buttons. */

import { memo, useState } from "react";
import { Icon, type IconName } from "../components/icons";
import { useStore } from "../components/useStore";
import type { Project, Task } from "../state/document";
import { tagsOf, titleWithoutTags } from "../state/tags";
import { DRAG_TYPE, cardFacts } from "./planRules";
import { TaskMarks } from "./TaskMarks";

export interface BoardCardProps {
  task: Task;
  project: Project | undefined;
  liveMin: number;
  isRunning: boolean;
  celebrating: boolean;
  dragging: boolean;
  /** The day the card names (under 全部任务); none on today's plan. */
  day?: string;
  celebrate: (id: string) => void;
  onEdit: (task: Task) => void;
  onTag?: (tag: string) => void;
  onDragStart: (id: string) => void;
  onDragEnd: () => void;
}

export const BoardCard = memo(function BoardCard(p: BoardCardProps) {
  const store = useStore();
  const [asking, setAsking] = useState(false);
  const [stepsOpen, setStepsOpen] = useState(false);
  // The buttons are drawn while the pointer or the focus is on the card (and always for the
  // running one): a board of hundreds of cards then stays light to draw.
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const t = p.task;
  const f = cardFacts(t, p.project, p.liveMin);
  const tags = tagsOf(t.title);
  const done = t.status === "done";
  const classes = ["board-card", done && "done", p.dragging && "dragging", p.celebrating && "celebrate", p.isRunning && "running"].filter(Boolean).join(" ");

  return (
    <article
      className={classes}
      draggable
      tabIndex={0}
      aria-label={t.title}
      data-testid="board.card"
      data-task={t.id}
      onDragStart={(e) => {
        e.dataTransfer.setData(DRAG_TYPE, t.id);
        e.dataTransfer.effectAllowed = "move";
        p.onDragStart(t.id);
      }}
      onDragEnd={() => {
        // No pointer events reach the page during a drag, so the card never heard the pointer leave.
        setHovered(false);
        p.onDragEnd();
      }}
      onMouseOver={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onFocus={() => setFocused(true)}
      // Enter on the card itself opens it, as a click on its title does; Enter on one of its
      // buttons stays that button's.
      onKeyDown={(e) => {
        if (e.key !== "Enter" || e.target !== e.currentTarget || e.nativeEvent.isComposing) return;
        e.preventDefault();
        p.onEdit(t);
      }}
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setFocused(false);
      }}
    >
      <div className="board-card-title">
        <span className="dot" style={f.projectColor ? { background: f.projectColor } : undefined} />
        <button type="button" className={done ? "link struck" : "link"} title="点击编辑" onClick={() => p.onEdit(t)} data-testid="board.card.title">{tags.length ? titleWithoutTags(t.title) : t.title}</button>
      </div>
      {tags.length > 0 && (
        <div className="board-card-tags">
          {tags.map((tag) => (
            <button key={tag} type="button" className="tag-chip" title={`只看 #${tag}`} onClick={() => p.onTag?.(tag)} data-testid="board.card.tag">#{tag}</button>
          ))}
        </div>
      )}
      {t.note && <p className="board-card-note">{t.note}</p>}
      <div className="board-card-facts">
        {p.day && <span className="day" data-testid="board.card.day">{p.day}</span>}
        {f.projectName && <span>{f.projectName}</span>}
        {f.spent && <span className={p.isRunning ? "live" : ""} data-testid="board.card.spent">{f.spent}</span>}
        {f.estimate && <span>{f.estimate}</span>}
        {f.high && <span className="high">高优</span>}
        <TaskMarks task={t} />
        {f.postponed && <span className={f.postponed.alert ? "alert" : ""} data-testid="board.card.postponed">{f.postponed.text}</span>}
        {f.steps && (
          <button type="button" className="link steps-toggle" aria-expanded={stepsOpen} onClick={() => setStepsOpen((o) => !o)}>{f.steps}</button>
        )}
      </div>
      {stepsOpen && t.subtasks.length > 0 && (
        <ul className="board-steps">
          {t.subtasks.map((s) => (
            <li key={s.id}>
              <button type="button" className="link" aria-pressed={s.done} onClick={() => store.ops.toggleSubtask(t.id, s.id)}>
                <span className={s.done ? "tick on" : "tick"}>{s.done && <Icon name="check" size={10} strokeWidth={2.6} />}</span>
                <span className={s.done ? "struck" : ""}>{s.title}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {asking ? (
        <div className="board-card-ask" role="group" aria-label="删除这条？">
          <span>删除这条？</span>
          <button type="button" className="btn btn-danger small" onClick={() => store.ops.removeTask(t.id)}>删除</button>
          <button type="button" className="btn btn-quiet small" onClick={() => setAsking(false)}>算了</button>
        </div>
      ) : (
        <div className="board-card-buttons">
          {(hovered || focused || p.isRunning) && <CardButtons {...p} onAsk={() => setAsking(true)} />}
        </div>
      )}
    </article>
  );
});

function CardButtons(p: BoardCardProps & { onAsk: () => void }) {
  const store = useStore();
  const t = p.task;
  const done = t.status === "done";
  return (
    <>
      {!done && (
        p.isRunning
          ? <CardButton icon="pause" label="暂停计时" on onClick={() => store.ops.stopTimer()} />
          : <CardButton icon="play" label="开始计时" onClick={() => store.ops.startTimer(t.id)} />
      )}
      {!done && (
        <CardButton icon="check" label="标记完成" onClick={() => {
          store.ops.setStatus(t.id, "done");
          p.celebrate(t.id);
        }} />
      )}
      {!done && t.status !== "postponed" && <CardButton icon="refresh" label="顺延" onClick={() => store.ops.setStatus(t.id, "postponed")} />}
      {done && <CardButton icon="undo" label="撤回" onClick={() => store.ops.setStatus(t.id, "todo")} />}
      <span className="grow" />
      <CardButton icon="pen" label="编辑" onClick={() => p.onEdit(t)} />
      <CardButton icon="trash" label="删除" onClick={p.onAsk} />
    </>
  );
}

function CardButton({ icon, label, on, onClick }: { icon: IconName; label: string; on?: boolean; onClick: () => void }) {
  return (
    <button type="button" className={on ? "icon-btn on" : "icon-btn"} aria-label={label} title={label} onClick={onClick}>
      <Icon name={icon} size={15} />
    </button>
  );
}
