/** The four-state board: a column per status, cards dragged between them, the quick input under 待完成. */

import { memo, useCallback, useMemo, useState, type DragEvent } from "react";
import { Icon } from "../components/icons";
import { useStore } from "../components/useStore";
import type { Project, Running, Task, TaskStatus } from "../state/document";
import { BoardCard } from "./BoardCard";
import { cardDay, dayOpen, doneByDay } from "./boardDays";
import { DRAG_TYPE, boardColumns, quickTask, type BoardColumn, type ProjectFilter } from "./planRules";
import { liveSpentMin } from "./timer";
import { withTag } from "../state/tags";

export interface BoardProps {
  tasks: Task[];
  projects: Project[];
  running: Running | null;
  now: number;
  today: string;
  filter: ProjectFilter;
  celebrating: ReadonlySet<string>;
  celebrate: (id: string) => void;
  onNew: (status: TaskStatus) => void;
  onEdit: (task: Task) => void;
  /** 全部任务: every card names its day, and the done cards are folded by the day they were done. */
  wholePlan?: boolean;
  /** A task whose card should be drawn, though its day is folded (one opened from the search). */
  reveal?: string;
  /** A press on a card's tag chip. */
  onTag?: (tag: string) => void;
  /** The tag the view filters by, which a task added on the board takes. */
  tag?: string | null;
}

export function Board(p: BoardProps) {
  const store = useStore();
  const [dragging, setDragging] = useState<string | null>(null);
  const [over, setOver] = useState<TaskStatus | null>(null);
  const columns = useMemo(() => boardColumns(p.tasks), [p.tasks]);
  const projectOf = useMemo(() => new Map(p.projects.map((x) => [x.id, x])), [p.projects]);
  const doneTasks = columns.find((c) => c.status === "done")?.tasks;
  const doneDays = useMemo(() => (p.wholePlan && doneTasks ? doneByDay(doneTasks, p.today) : null), [p.wholePlan, doneTasks, p.today]);
  // The days whose fold was flipped from how it starts; the day of a revealed task starts open.
  const [flipped, setFlipped] = useState<ReadonlySet<string>>(() => {
    const key = doneDays?.find((d) => d.tasks.some((t) => t.id === p.reveal))?.key;
    return new Set(key !== undefined && key !== doneDays?.[0]?.key ? [key] : []);
  });
  const flip = useCallback((key: string) => setFlipped((f) => {
    const next = new Set(f);
    if (!next.delete(key)) next.add(key);
    return next;
  }), []);

  const onDragStart = useCallback((id: string) => setDragging(id), []);
  const onDragEnd = useCallback(() => {
    setDragging(null);
    setOver(null);
  }, []);
  const onDrop = (status: TaskStatus, e: DragEvent) => {
    e.preventDefault();
    const id = e.dataTransfer.getData(DRAG_TYPE);
    setDragging(null);
    setOver(null);
    if (p.tasks.some((t) => t.id === id)) store.ops.setStatus(id, status);
  };

  const card = (t: Task) => (
    <BoardCard
      key={t.id}
      task={t}
      project={t.projectId === null ? undefined : projectOf.get(t.projectId)}
      liveMin={liveSpentMin(t, p.running, p.now)}
      isRunning={p.running?.taskId === t.id}
      celebrating={p.celebrating.has(t.id)}
      dragging={dragging === t.id}
      day={p.wholePlan ? cardDay(t, p.today) : undefined}
      celebrate={p.celebrate}
      onEdit={p.onEdit}
      onTag={p.onTag}
      onDragStart={onDragStart}
      onDragEnd={onDragEnd}
    />
  );

  return (
    <div className="card board" data-testid="board">
      <div className="card-head"><h3>四态看板</h3><span className="hint">拖动卡片换状态</span></div>
      <div className="board-cols">
        {columns.map((col) => (
          <section
            key={col.status}
            className={over === col.status ? "board-col over" : "board-col"}
            aria-label={col.label}
            data-testid={`board.col.${col.status}`}
            onDragOver={(e) => {
              e.preventDefault();
              e.dataTransfer.dropEffect = "move";
              setOver(col.status);
            }}
            onDragLeave={(e) => {
              if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setOver((o) => (o === col.status ? null : o));
            }}
            onDrop={(e) => onDrop(col.status, e)}
          >
            <ColumnHead column={col} onNew={p.onNew} />
            <div className="board-list">
              {col.tasks.length === 0 && <div className="board-empty">{over === col.status ? "放这里" : "空空的，挺好"}</div>}
              {col.status === "done" && doneDays
                ? doneDays.map((d) => {
                  const open = dayOpen(doneDays, d.key, flipped);
                  return (
                    <div key={d.key} className="board-day" data-testid="board.doneDay" data-day={d.key}>
                      <button type="button" className="board-day-head" aria-expanded={open} onClick={() => flip(d.key)} data-testid="board.doneDay.toggle">
                        <span className={open ? "board-day-chevron open" : "board-day-chevron"} aria-hidden="true">›</span>
                        <span>{d.label}</span>
                        <span className="count">{d.tasks.length}</span>
                      </button>
                      {open && d.tasks.map(card)}
                    </div>
                  );
                })
                : col.tasks.map(card)}
            </div>
            {col.status === "todo" && <QuickInput today={p.today} filter={p.filter} tag={p.tag ?? null} />}
          </section>
        ))}
      </div>
    </div>
  );
}

const ColumnHead = memo(function ColumnHead({ column, onNew }: { column: BoardColumn; onNew: (status: TaskStatus) => void }) {
  const hint = `在「${column.label}」新建任务`;
  return (
    <div className="board-col-head">
      <span className="dot" style={{ background: column.color }} />
      <strong>{column.label}</strong>
      <span className="count" data-testid={`board.count.${column.status}`}>{column.tasks.length}</span>
      <span className="grow" />
      <button type="button" className="icon-btn" aria-label={hint} title={hint} onClick={() => onNew(column.status)}><Icon name="plus" /></button>
    </div>
  );
});

/** The line under 待完成; with a tag filter on, the new task carries that tag, so it stays in view. */
function QuickInput({ today, filter, tag }: { today: string; filter: ProjectFilter; tag: string | null }) {
  const store = useStore();
  const [text, setText] = useState("");
  return (
    <input
      className="quick-input"
      value={text}
      placeholder="+ 加个任务，回车"
      aria-label="加个任务"
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        if (e.key !== "Enter" || e.nativeEvent.isComposing) return;
        const fields = quickTask(text, today, filter);
        if (!fields) return;
        store.ops.addTask(tag === null ? fields : { ...fields, title: withTag(fields.title, tag) });
        setText("");
      }}
      data-testid="board.quickInput"
    />
  );
}
