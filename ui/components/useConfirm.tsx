/**
 * Asking with the program's dialog from an event handler: `ask(options)` opens it and answers
 * true or false; the component draws `dialog` where it draws the rest.
 */

import { useCallback, useRef, useState, type ReactElement } from "react";
import { ConfirmDialog, type ConfirmOptions } from "./ConfirmDialog";

export function useConfirm(): { ask: (options: ConfirmOptions) => Promise<boolean>; dialog: ReactElement | null } {
  const [open, setOpen] = useState<ConfirmOptions | null>(null);
  const answer = useRef<((yes: boolean) => void) | null>(null);
  const close = useCallback((yes: boolean) => {
    answer.current?.(yes);
    answer.current = null;
    setOpen(null);
  }, []);
  const ask = useCallback((options: ConfirmOptions) => {
    // A question still open is refused when another is asked.
    answer.current?.(false);
    setOpen(options);
    return new Promise<boolean>((resolve) => {
      answer.current = resolve;
    });
  }, []);
  const dialog = open ? <ConfirmDialog {...open} onConfirm={() => close(true)} onCancel={() => close(false)} /> : null;
  return { ask, dialog };
}
