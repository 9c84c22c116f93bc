/**
 * The due-time reminders of a window: a look at every due time as it comes (on the window's
 * clock, which ticks also while the window is hidden) and at every reminder check (which finds
 * the times a sleep passed over). `voices` says whether this window voices them now; the window
 * that does hears the due times that ring, and the desktop is notified.
 */

import { useEffect, useRef } from "react";
import { clock, onClockWork } from "../components/clock";
import type { Task } from "../state/document";
import { notifyDesktop } from "../state/notify";
import { checkDue, dueNotice, nextRing, type DueRing } from "./dueReminders";
import { localStore } from "./localStore";
import { CHECK_EVERY_MS } from "./reminderCheck";

export function useDueReminders({ tasks, voices, onRing }: {
  tasks: readonly Task[];
  voices: () => boolean;
  onRing: (rings: DueRing[], now: number) => void;
}) {
  const latest = useRef({ voices, onRing });
  latest.current = { voices, onRing };

  useEffect(() => {
    const storage = localStore();
    let next = nextRing(tasks, clock.now());
    const look = (now: number) => {
      if (!latest.current.voices()) return;
      const rang = checkDue(storage, tasks, now);
      if (rang.length === 0) return;
      latest.current.onRing(rang, now);
      const notice = dueNotice(rang);
      void notifyDesktop(notice.title, notice.text);
    };
    const stopTicks = onClockWork((now) => {
      if (next === null || now < next) return;
      look(now);
      next = nextRing(tasks, now);
    });
    const id = setInterval(() => look(Date.now()), CHECK_EVERY_MS);
    return () => {
      stopTicks();
      clearInterval(id);
    };
  }, [tasks]);
}
