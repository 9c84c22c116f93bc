/**
 * The program's own question dialog, used wherever a choice needs the user's consent (never the
 * web view's confirm(), which the desktop shows under the title of the page's address). The
 * focus starts on the safe answer unless told otherwise and stays inside while it is open;
 * Escape and a click outside cancel; Enter answers with the focused button; the focus goes
 * back where it was when the dialog closes.
 */

import { useEffect, useRef, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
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

/** Tab and Shift+Tab go round the dialog's own controls instead of leaving it. */
function keepTabInside(e: KeyboardEvent<HTMLElement>): void {
  if (e.key !== "Tab") return;
  const inside = [...e.currentTarget.querySelectorAll<HTMLElement>("button:not(:disabled), [href], input, textarea, select")];
  if (inside.length === 0) return;
  const at = inside.indexOf(document.activeElement as HTMLElement);
  const next = e.shiftKey ? (at <= 0 ? inside.length - 1 : at - 1) : at === inside.length - 1 ? 0 : at + 1;
  e.preventDefault();
  inside[next].focus();
}

export function ConfirmDialog({ onConfirm, onCancel, ...o }: ConfirmOptions & { onConfirm: () => void; onCancel: () => void }) {
  const cancel = useRef<HTMLButtonElement>(null);
  const consent = useRef<HTMLButtonElement>(null);
  const focusFirst = o.focus ?? "cancel";
  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    (focusFirst === "confirm" ? consent : cancel).current?.focus();
    return () => before?.focus?.();
  }, [focusFirst]);
  return createPortal(
    <div className="confirm-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onCancel()}>
      <div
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
          } else keepTabInside(e);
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
