/** 记一笔: a line into the jotted notes, or onto a new lemon sticky. */

import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Icon } from "../components/icons";
import { PetFigure } from "../components/PetFigure";
import { useFocusTrap } from "../components/useFocusTrap";
import { useAppState, useStore } from "../components/useStore";
import { formatClock } from "../state/dates";
import { isBlank, recentNotesWith } from "./noteRules";
import "./quick-note.css";

export const FOCUS_DELAY_MS = 40;

/** The dialog; `shown` names a note to list and mark even when it is older than the five newest. */
export function QuickNote({ onClose, shown = null }: { onClose: () => void; shown?: string | null }) {
  const store = useStore();
  const state = useAppState();
  const [text, setText] = useState("");
  const area = useRef<HTMLTextAreaElement>(null);
  const dialog = useFocusTrap<HTMLDivElement>();
  const blank = isBlank(text);
  const notes = recentNotesWith(state.notes, shown);
  const recent = useRef<HTMLUListElement>(null);

  useEffect(() => {
    const id = setTimeout(() => area.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(id);
  }, []);
  useEffect(() => {
    recent.current?.querySelector(".found")?.scrollIntoView?.({ block: "nearest" });
  }, [shown]);

  const saveNote = () => {
    if (blank) return;
    store.ops.addNote(text);
    setText("");
    onClose();
  };
  const saveSticky = () => {
    if (blank) return;
    store.ops.addSticky(text, "lemon");
    setText("");
    onClose();
  };
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      saveNote();
    }
  };

  return (
    <div className="quick-note-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()} data-testid="quicknote.backdrop">
      <div ref={dialog} className="quick-note card" role="dialog" aria-modal="true" aria-label="记一笔" data-testid="dialog.quickNote">
        <div className="quick-note-head">
          <h2>记一笔</h2>
          <span className="muted">回车保存 · Shift+回车换行 · Esc 关掉</span>
          <button type="button" className="quick-note-close" title="关闭" aria-label="关闭" onClick={onClose}>
            <Icon name="close" size={14} />
          </button>
        </div>
        <textarea
          ref={area}
          rows={4}
          value={text}
          placeholder="想到什么先记下来，晚点再整理…"
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onKeyDown}
          data-testid="quicknote.text"
        />
        <div className="quick-note-foot">
          <PetFigure size={30} mood={blank ? "idle" : "happy"} color={state.settings.petColor} />
          <span className="muted">{blank ? "zi等着你的第一句话" : "记下来了，别忘了回头处理"}</span>
          <button type="button" className="btn btn-ghost" disabled={blank} onClick={saveSticky}>贴成便利签</button>
          <button type="button" className="btn btn-primary" disabled={blank} onClick={saveNote}>收进随手记</button>
        </div>
        {notes.length > 0 && (
          <div className="quick-note-recent">
            <h3>最近记的</h3>
            <ul ref={recent} data-testid="quicknote.recent">
              {notes.map((n) => (
                <li key={n.id} className={n.id === shown ? "found" : undefined}>
                  <span className="time">{formatClock(n.createdAt)}</span>
                  <span className="note-text">{n.content}</span>
                  <button type="button" className="note-delete" title="删掉" aria-label="删掉" onClick={() => store.ops.removeNote(n.id)}>
                    <Icon name="close" size={12} />
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}
      </div>
    </div>
  );
}
