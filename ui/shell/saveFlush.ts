/**
 * Sending the window's pending save at once. The window entry provides it; views that end
 * the program (quit, install an update) wait for it first, so the last second of changes
 * reaches the database.
 */

import { createContext, useContext } from "react";

export type SaveFlush = () => Promise<void>;

export const SaveFlushContext = createContext<SaveFlush>(() => Promise.resolve());

export function useSaveFlush(): SaveFlush {
  return useContext(SaveFlushContext);
}

type Listening = Pick<EventTarget, "addEventListener" | "removeEventListener">;

/** Flushes whenever the page is hidden (the window goes to the tray) or unloaded. */
export function flushWhenHidden(win: Listening & { document: Listening & Pick<Document, "visibilityState"> }, flush: SaveFlush): () => void {
  const doc = win.document;
  const onVisibility = () => {
    if (doc.visibilityState === "hidden") void flush();
  };
  const onPageHide = () => void flush();
  doc.addEventListener("visibilitychange", onVisibility);
  win.addEventListener("pagehide", onPageHide);
  return () => {
    doc.removeEventListener("visibilitychange", onVisibility);
    win.removeEventListener("pagehide", onPageHide);
  };
}
