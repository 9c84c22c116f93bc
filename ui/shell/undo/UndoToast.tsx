/**
 * Undo in the main window: Ctrl+Z / Ctrl+Shift+Z / Ctrl+Y outside text fields, and the toast that
 * offers "撤销" after a deletion or a named action (and "重做" after an undo), in the banners' style.
 */

import { useEffect, useRef, useState, type ReactNode } from "react";
import { Icon } from "../../components/icons";
import type { Store } from "../../state/store";
import { shortcutHint } from "../../components/keys";
import { UNDO_TOAST_MS, takesTyping, toastFor, undoButtonHint, undoKey, type UndoToast } from "./undoRules";
import "../../companion/banners.css";
import "./undo.css";

export interface UndoView {
  /** The toast to show among the banners, or null. */
  toast: ReactNode;
  /** The header's 撤销 button: its hint (null while there is nothing to undo) and its press. */
  button: { hint: string | null; undo: () => void };
}

const undoHint = (store: Store) => undoButtonHint(store.lastStep, shortcutHint("Z"));

/** Listens to the keys and the store's history; gives the toast and the header's button. */
export function useUndo(store: Store, win: Window = window): UndoView {
  const [toast, setToast] = useState<UndoToast | null>(null);
  const [hint, setHint] = useState(() => undoHint(store));
  useEffect(() => {
    setHint(undoHint(store));
    return store.onHistory((event) => {
      setToast(toastFor(event));
      setHint(undoHint(store));
    });
  }, [store]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const action = undoKey(e);
      if (!action || e.defaultPrevented || e.isComposing) return;
      // In a text field the keys undo the typing, as the browser does.
      if (takesTyping(e.target as Element | null) || takesTyping(win.document.activeElement)) return;
      e.preventDefault();
      if (action === "undo") store.undo();
      else store.redo();
    };
    win.addEventListener("keydown", onKey);
    return () => win.removeEventListener("keydown", onKey);
  }, [store, win]);
  const button = { hint, undo: () => void store.undo() };
  if (!toast) return { toast: null, button };
  return {
    toast: (
      <UndoToastView
        key={toast.seq}
        toast={toast}
        onAct={() => (toast.action === "undo" ? store.undo() : store.redo())}
        onClose={() => setToast((t) => (t === toast ? null : t))}
      />
    ),
    button,
  };
}

function UndoToastView({ toast, onAct, onClose }: { toast: UndoToast; onAct: () => void; onClose: () => void }) {
  // The toast waits while the pointer or the focus is on it.
  const [held, setHeld] = useState(false);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (held) return;
    const id = setTimeout(() => close.current(), UNDO_TOAST_MS);
    return () => clearTimeout(id);
  }, [held]);
  const label = toast.action === "undo" ? "撤销" : "重做";
  return (
    <div
      className="reminder-banner card undo-toast"
      role="status"
      data-testid="toast.undo"
      onMouseEnter={() => setHeld(true)}
      onMouseLeave={() => setHeld(false)}
      onFocus={() => setHeld(true)}
      onBlur={() => setHeld(false)}
    >
      <span className="reminder-bell"><Icon name="undo" size={15} /></span>
      <span className="undo-toast-text" data-testid="toast.undo.text">{toast.text}</span>
      <button type="button" className="btn btn-primary" onClick={onAct} data-testid="toast.undo.act">{label}</button>
      <button type="button" className="icon-btn undo-toast-close" aria-label="知道了" title="知道了" onClick={onClose}>
        <Icon name="x" size={14} />
      </button>
    </div>
  );
}
