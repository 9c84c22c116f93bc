/**
 * The program's own question dialog, used wherever a choice needs the user's consent (never the
 * web view's confirm(), which the desktop shows under the title of the page's address). The
 * focus starts on the safe answer unless told otherwise and stays inside while it is open;
 * Escape and a click outside cancel; Enter answers with the focused button; the focus goes
 * back where it was when the dialog closes.
 */

import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import { useFocusTrap } from "./useFocusTrap";
import "./confirm.css";

export interface ConfirmOptions {
  question: string;
  /** A second, quieter line under the question. */
  detail?: string;
  /** The consenting button; "删除" unless given. */
  confirmLabel?: string;
  /** The refusing button; "算了" unless given. */
  cancelLabel?: string;
  /** "danger" draws the consenting button as a warning (the default); "primary" as the main action. */
  tone?: "danger" | "primary";
  /** Which button has the focus at first: the refusing one unless told. */
  focus?: "cancel" | "confirm";
}

export function ConfirmDialog({ onConfirm, onCancel, ...o }: ConfirmOptions & { onConfirm: () => void; onCancel: () => void }) {
  const dialog = useFocusTrap<HTMLDivElement>();
  const cancel = useRef<HTMLButtonElement>(null);
  const consent = useRef<HTMLButtonElement>(null);
  const focusFirst = o.focus ?? "cancel";
  useEffect(() => (focusFirst === "confirm" ? consent : cancel).current?.focus(), [focusFirst]);
  return createPortal(
    <div className="confirm-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onCancel()}>
      <div
        ref={dialog}
        className="card confirm"
        role="alertdialog"
        aria-modal="true"
        aria-label={o.question}
        tabIndex={-1}
        data-testid="confirm"
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            onCancel();
          }
        }}
      >
        <p>{o.question}</p>
        {o.detail && <p className="confirm-detail">{o.detail}</p>}
        <div className="confirm-buttons">
          <button ref={cancel} type="button" className="btn btn-ghost" onClick={onCancel} data-testid="confirm.cancel">
            {o.cancelLabel ?? "算了"}
          </button>
          <button ref={consent} type="button" className={o.tone === "primary" ? "btn btn-primary" : "btn btn-danger"} onClick={onConfirm} data-testid="confirm.ok">
            {o.confirmLabel ?? "删除"}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
