/** 便利签: the composer and the grid of sticky notes, each editable in place. */

import { useEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { Icon } from "../components/icons";
import { revealField, type TextRange } from "../components/revealField";
import { useAppState, useStore } from "../components/useStore";
import { dateKey, formatClock } from "../state/dates";
import type { Sticky, StickyColor } from "../state/document";
import { displayOrder, isBlank, STICKY_COLORS, stickyLook, stickyRows, stickyTilt, taskFromSticky } from "./noteRules";
import "./sticky.css";

function Composer() {
  const store = useStore();
  const [text, setText] = useState("");
  const [color, setColor] = useState<StickyColor>("green");
  const post = () => {
    if (isBlank(text)) return;
    store.ops.addSticky(text.trim(), color);
    setText("");
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      post();
    }
  };
  return (
    <div className="sticky-composer card">
      <textarea
        rows={2}
        value={text}
        placeholder="写一张新便签…（Ctrl/⌘ + 回车 贴上）"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKeyDown}
        data-testid="sticky.composer"
      />
      <div className="sticky-composer-row">
        <div className="sticky-dots" role="radiogroup" aria-label="颜色">
          {STICKY_COLORS.map((c) => (
            <button
              key={c.key}
              type="button"
              role="radio"
              aria-checked={c.key === color}
              title={c.label}
              aria-label={c.label}
              className={c.key === color ? "sticky-dot chosen" : "sticky-dot"}
              style={{ background: c.tint, borderColor: c.edge, "--edge": c.edge } as CSSProperties}
              onClick={() => setColor(c.key)}
              data-testid={`sticky.color.${c.key}`}
            />
          ))}
        </div>
        <button type="button" className="btn btn-primary" onClick={post} data-testid="sticky.post">贴上</button>
      </div>
    </div>
  );
}

function StickyNote({ sticky, index, found }: { sticky: Sticky; index: number; found?: boolean }) {
  const store = useStore();
  const look = stickyLook(sticky.color);
  const style = { background: look.tint, borderColor: look.edge, "--tilt": `${stickyTilt(index)}deg` } as CSSProperties;
  const toTask = () => {
    const { title, note } = taskFromSticky(sticky.content);
    store.ops.addTask({ title, note, planDate: dateKey(Date.now()) });
  };
  return (
    <article className={found ? "sticky-note found" : "sticky-note"} style={style} data-testid="sticky.note" data-id={sticky.id}>
      <span className="sticky-tape" aria-hidden="true" />
      <div className="sticky-top">
        <span className="time">{formatClock(sticky.updatedAt)}</span>
        <button
          type="button"
          className={sticky.pinned ? "sticky-pin pinned" : "sticky-pin"}
          style={sticky.pinned ? { color: look.edge } : undefined}
          title={sticky.pinned ? "取消钉住" : "钉到桌面卡片"}
          aria-label={sticky.pinned ? "取消钉住" : "钉到桌面卡片"}
          aria-pressed={sticky.pinned}
          onClick={() => store.ops.updateSticky(sticky.id, { pinned: !sticky.pinned })}
          data-testid="sticky.pin"
        >
          <Icon name="heart" size={15} strokeWidth={sticky.pinned ? 2.4 : 1.8} />
        </button>
      </div>
      <textarea
        className="sticky-text"
        value={sticky.content}
        rows={stickyRows(sticky.content)}
        aria-label="便签内容"
        onChange={(e) => store.ops.updateSticky(sticky.id, { content: e.target.value })}
        data-testid="sticky.text"
      />
      <div className="sticky-bottom">
        <button type="button" className="sticky-link" title="转成今天的任务" onClick={toTask} data-testid="sticky.toTask">变成任务</button>
        <button type="button" className="sticky-link sticky-delete" onClick={() => store.ops.removeSticky(sticky.id)} data-testid="sticky.delete">删掉</button>
      </div>
    </article>
  );
}

/** The page, optionally with one note brought into view and its match selected (one the search found). */
export function StickyPage({ open }: { open?: { id: string; range: TextRange | null } }) {
  const state = useAppState();
  const stickies = displayOrder(state.stickies);
  const page = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const note = [...(page.current?.querySelectorAll<HTMLElement>('[data-testid="sticky.note"]') ?? [])].find((n) => n.dataset.id === open.id);
    revealField(note?.querySelector("textarea"), open.range);
  }, [open]);
  return (
    <div ref={page} className="section-body" data-testid="sticky">
      <Composer />
      {stickies.length === 0 ? (
        <div className="sticky-empty" data-testid="sticky.empty">还没有便签，上面写一句试试</div>
      ) : (
        <div className="sticky-grid" data-testid="sticky.grid">
          {stickies.map((s, i) => <StickyNote key={s.id} sticky={s} index={i} found={s.id === open?.id} />)}
        </div>
      )}
    </div>
  );
}
