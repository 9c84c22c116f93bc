/**
 * 今日三件要事: three slots for today's key tasks, and the picker that fills an empty one. A key
 * task is dragged onto another slot, or moved with Alt+←/→, to change their order.
 */

import { useState } from "react";
import { Icon } from "../components/icons";
import { useStore } from "../components/useStore";
import type { Running, Task } from "../state/document";
import { formatDuration } from "../state/dates";
import { titleWithoutTags } from "../state/tags";
import { movedIds } from "../state/taskOrder";
import { moveKey, stepped } from "./boardOrder";
import { KEY_DRAG_TYPE, KEY_SLOTS, emptySlotText, keyTaskChoices, keyTasks, postponedTimes, withKeyTask, withoutKeyTask } from "./planRules";
import { liveSpentMin } from "./timer";

/** What the timer button of the running key task does: it banks the time so far and keeps timing. */
export const KEY_TIMER_BANK = "记下这段，接着计时";

export interface KeyTasksProps {
  tasks: Task[];
  running: Running | null;
  today: string;
  now: number;
  celebrating: ReadonlySet<string>;
  celebrate: (id: string) => void;
  onEdit: (task: Task) => void;
}

export function KeyTasks(p: KeyTasksProps) {
  const store = useStore();
  const [picking, setPicking] = useState(false);
  const [dragged, setDragged] = useState<string | null>(null);
  const [over, setOver] = useState<string | null>(null);
  const shown = keyTasks(p.tasks, p.today);
  const shownIds = shown.map((t) => t.id);
  const move = (id: string, ids: string[] | null) => {
    if (ids) store.ops.moveTask(id, ids);
  };
  const choices = picking ? keyTaskChoices(p.tasks, p.today) : [];

  return (
    <div className="card key-tasks" data-testid="plan.keyTasks">
      <div className="card-head"><h3>今日三件要事</h3><span className="hint">只放今天非做不可的</span></div>
      <div className="key-slots">
        {Array.from({ length: KEY_SLOTS }, (_, i) => {
          const t = shown[i];
          if (!t) {
            return (
              <button key={`empty${i}`} type="button" className="key-slot empty" aria-expanded={picking} onClick={() => setPicking((o) => !o)} data-testid="plan.keyTasks.empty">
                {emptySlotText(i)}
              </button>
            );
          }
          const done = t.status === "done";
          const runs = p.running?.taskId === t.id;
          const again = postponedTimes(t);
          return (
            <div
              key={t.id}
              className={["key-slot", done && "done", p.celebrating.has(t.id) && "celebrate", over === t.id && "over", dragged === t.id && "dragging"].filter(Boolean).join(" ")}
              data-testid="plan.keyTasks.slot"
              data-key-task={t.id}
              draggable
              aria-keyshortcuts="Alt+ArrowLeft Alt+ArrowRight"
              onDragStart={(e) => {
                e.dataTransfer.setData(KEY_DRAG_TYPE, t.id);
                e.dataTransfer.effectAllowed = "move";
                setDragged(t.id);
              }}
              onDragEnd={() => {
                setDragged(null);
                setOver(null);
              }}
              onDragOver={(e) => {
                if (dragged === null || dragged === t.id) return;
                e.preventDefault();
                setOver(t.id);
              }}
              onDragLeave={(e) => {
                if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setOver((o) => (o === t.id ? null : o));
              }}
              onDrop={(e) => {
                e.preventDefault();
                const id = e.dataTransfer.getData(KEY_DRAG_TYPE);
                setDragged(null);
                setOver(null);
                if (shownIds.includes(id) && id !== t.id) move(id, movedIds(shownIds, id, i));
              }}
              onKeyDown={(e) => {
                const delta = moveKey(e, true);
                if (delta === null) return;
                e.preventDefault();
                const focused = document.activeElement as HTMLElement | null;
                move(t.id, stepped(shownIds, t.id, delta));
                requestAnimationFrame(() => focused?.focus());
              }}
            >
              <button
                type="button"
                className={done ? "tick big on" : "tick big"}
                aria-label={done ? "撤回" : "标记完成"}
                title={done ? "撤回" : "标记完成"}
                onClick={() => {
                  store.ops.setStatus(t.id, done ? "todo" : "done");
                  if (!done) p.celebrate(t.id);
                }}
              >
                {done && <Icon name="check" size={14} strokeWidth={2.6} />}
              </button>
              <div className="key-text">
                <button type="button" className={done ? "link struck" : "link"} title="点击编辑" onClick={() => p.onEdit(t)}>{titleWithoutTags(t.title)}</button>
                <span className="key-facts">
                  <span className={runs ? "live" : ""}>{formatDuration(liveSpentMin(t, p.running, p.now))}</span>
                  {again && <span>{again}</span>}
                </span>
              </div>
              {!done && (
                // Pressed while this task runs, it banks the time so far and keeps timing: a
                // stopwatch and words that say so, not a pause it is not.
                <button
                  type="button"
                  className={runs ? "timer-btn on" : "timer-btn"}
                  aria-label={runs ? KEY_TIMER_BANK : "开始计时"}
                  title={runs ? `计时中 · ${KEY_TIMER_BANK}` : "开始计时"}
                  onClick={() => store.ops.startTimer(t.id)}
                  data-testid="plan.keyTasks.timer"
                >
                  <Icon name={runs ? "timer" : "play"} size={14} />
                </button>
              )}
              <button
                type="button"
                className="icon-btn key-unmark"
                aria-label="移出要事"
                title="移出要事（任务还在看板上）"
                onClick={() => store.ops.setTop3(p.today, withoutKeyTask(p.tasks, p.today, t.id))}
                data-testid="plan.keyTasks.unmark"
              >
                <Icon name="x" size={14} />
              </button>
            </div>
          );
        })}
      </div>
      {picking && (
        <div className="key-picker" data-testid="plan.keyTasks.picker">
          {choices.length === 0 ? (
            <div className="empty-line">今天的任务都排在要事里啦</div>
          ) : (
            choices.map((c) => (
              <button key={c.id} type="button" className="key-choice" onClick={() => {
                store.ops.setTop3(p.today, withKeyTask(shown, c.id));
                setPicking(false);
              }}>
                {titleWithoutTags(c.title)}
              </button>
            ))
          )}
        </div>
      )}
    </div>
  );
}
