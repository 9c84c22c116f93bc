/** A small consent dialog for what cannot be taken back lightly; the safe choice has the focus, Escape and outside cancel. */

import { useEffect, useRef } from "react";
import { OverWindow } from "./OverWindow";
import "./editor.css";

export function ConfirmDialog({ question, confirmText = "删除", onConfirm, onCancel }: {
  question: string;
  /** The confirming button's word. */
  confirmText?: string;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => cancel.current?.focus(), []);
  return (
    <OverWindow>
      <div className="editor-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onCancel()}>
        <div
          className="card confirm"
          role="alertdialog"
          aria-modal="true"
          aria-label={question}
          tabIndex={-1}
          data-testid="confirm"
          onKeyDown={(e) => {
            if (e.key === "Escape") {
              e.preventDefault();
              onCancel();
            }
          }}
        >
          <p>{question}</p>
          <div className="confirm-buttons">
            <button ref={cancel} type="button" className="btn btn-ghost" onClick={onCancel} data-testid="confirm.cancel">算了</button>
            <button type="button" className="btn btn-danger" onClick={onConfirm} data-testid="confirm.ok">{confirmText}</button>
          </div>
        </div>
      </div>
    </OverWindow>
  );
}
