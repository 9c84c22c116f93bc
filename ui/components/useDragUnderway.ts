/** Whether a drag begun in this page (a board card, a key task) is under way. */

import { useEffect, useState } from "react";

export function useDragUnderway(): boolean {
  const [underway, setUnderway] = useState(false);
  useEffect(() => {
    const start = () => setUnderway(true);
    const end = () => setUnderway(false);
    // A card dropped on another column is drawn anew there, so the dragend of the card it was
    // may never reach the document: the drop ends the drag as well.
    const events = ["dragend", "drop"] as const;
    document.addEventListener("dragstart", start, true);
    for (const name of events) document.addEventListener(name, end, true);
    return () => {
      document.removeEventListener("dragstart", start, true);
      for (const name of events) document.removeEventListener(name, end, true);
    };
  }, []);
  return underway;
}
