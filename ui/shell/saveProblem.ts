/**
 * A save of the document that did not reach the database, as the main window shows it: the
 * window entry hands the persistence's state down, the banner shows it with a retry.
 */

import { createContext, useContext, useSyncExternalStore } from "react";
import type { SaveProblem } from "../state/persistence";

export interface SaveWatch {
  problem(): SaveProblem | null;
  onProblem(listener: () => void): () => void;
  retry(): Promise<void>;
}

export const SaveWatchContext = createContext<SaveWatch>({
  problem: () => null,
  onProblem: () => () => {},
  retry: () => Promise.resolve(),
});

export function useSaveProblem(): { problem: SaveProblem | null; retry: () => Promise<void> } {
  const watch = useContext(SaveWatchContext);
  const problem = useSyncExternalStore(watch.onProblem, watch.problem);
  return { problem, retry: watch.retry };
}

/** What the banner says about a failed save: the cause the user can act on, and the error itself. */
export function saveProblemText(problem: SaveProblem): { title: string; text: string; detail: string } {
  // Serve mode: the host refuses the page's token once it started again with a new one.
  const text = /^HTTP 403\b/.test(problem.error)
    ? "程序重新启动过，这个页面还拿着旧的钥匙：把程序新给出的地址粘到地址栏，改动会自己补存。"
    : "改动先留在这台电脑上了，过一会儿会自己再存一次。";
  return { title: "没保存上…", text, detail: problem.error };
}
