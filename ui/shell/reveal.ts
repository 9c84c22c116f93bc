/** An item the search found, handed to the section it lives in; `seq` tells one request from the next. */

import type { SearchTarget } from "./search/searchRules";

export interface Reveal {
  target: SearchTarget;
  seq: number;
}

/**
 * The key of the section's view: a new request draws the view anew, so it starts from the
 * found item (the task's scope and editor, the log's day, the sticky in view).
 */
export const revealKey = (reveal: Reveal | null): string => (reveal ? `found-${reveal.seq}` : "view");
