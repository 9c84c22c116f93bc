/**
 * The pet window's due-time reminders: while it is on duty (shown, with the desktop pet on) it
 * looks at every reminder check and at the next due time of the tasks it read, and says what
 * rang; the desktop is notified as well.
 */

import { useCallback, useEffect, useMemo, useRef } from "react";
import type { Settings, Task } from "../state/document";
import { notifyDesktop } from "../state/notify";
import { checkDue, dueNotice, duePetLine, nextRing } from "./dueReminders";
import type { SpeechKind } from "./lines";
import type { RecordStorage } from "./reminderRecord";
import { petWindowChecks } from "./reminderCheck";

/** setTimeout's longest wait; a due time further ahead is armed again on the way. */
const LONGEST_WAIT_MS = 2 ** 31 - 1;

export function usePetDueReminders(deps: {
  storage: RecordStorage;
  readTasks: () => readonly Task[];
  visible: () => boolean;
  settings: () => Settings;
  speak: (text: string, mood: string, kind: SpeechKind) => void;
}) {
  const latest = useRef(deps);
  latest.current = deps;
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  /** One look, with the settings just read (or the last known), then the timer to the next due time. */
  const look = useCallback((settings?: Settings) => {
    const { storage, readTasks, visible, speak } = latest.current;
    const now = Date.now();
    const tasks = readTasks();
    if (petWindowChecks(settings ?? latest.current.settings(), visible())) {
      const rang = checkDue(storage, tasks, now);
      if (rang.length) {
        speak(duePetLine(rang), "wow", "due");
        const notice = dueNotice(rang);
        void notifyDesktop(notice.title, notice.text);
      }
    }
    clearTimeout(timer.current);
    const next = nextRing(tasks, now);
    if (next !== null) timer.current = setTimeout(() => look(), Math.min(next - now, LONGEST_WAIT_MS));
  }, []);

  useEffect(() => {
    look();
    return () => clearTimeout(timer.current);
  }, [look]);

  return useMemo(() => ({ look }), [look]);
}
