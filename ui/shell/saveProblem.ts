/**
 * A save of the document that did not reach the database, as the main window shows it: the
 * window entry hands the persistence's state down, the banner shows it with a retry.
 */

import { createContext, useContext, useSyncExternalStore } from "react";
import { failureKind, plainFailure } from "../state/failureWords";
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

/**
 * What the banner says about a failed save: the cause the user can act on, and the error said
 * in Chinese (the host's own words go to the diagnostic log). Empty detail: the text says it all.
 */
export function saveProblemText(problem: SaveProblem): { title: string; text: string; detail: string } {
  const title = "没保存上…";
  // Serve mode: the host refuses the page's token once it started again with a new one.
  if (/^HTTP 403\b/.test(problem.error)) {
    return { title, text: "程序重新启动过，这个页面还拿着旧的钥匙：把程序新给出的地址粘到地址栏，改动会自己补存。", detail: "" };
  }
  // Serve mode: the page cannot reach the program at all.
  if (failureKind(problem.error) === "offline") {
    return { title, text: "连不上禾苗助手程序，它可能已经关了。改动先留在这个页面里，程序开起来后会自己补存。", detail: "" };
  }
  return { title, text: "改动先留在这台电脑上了，过一会儿会自己再存一次。", detail: plainFailure(problem.error) };
}
