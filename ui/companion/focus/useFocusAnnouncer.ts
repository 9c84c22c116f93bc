/**
 * The main window's end of a focus run: it stores the focus record, shows a banner that offers
 * the 5-minute break (or, after the break, another round) and puts a notification on the desktop.
 */

import { useCallback, useState } from "react";
import type { Store } from "../../state/store";
import { notifyDesktop } from "../../state/notify";
import type { Banner } from "../banners";
import { focusRecord } from "./focusTimer";
import { endWords, startBreak, toggle } from "./focusRun";
import { focusRunStore, useFocusWatch } from "./useFocusRun";

export function useFocusAnnouncer(store: Store, notify: (title: string, body: string) => Promise<boolean> = notifyDesktop, runs = focusRunStore()) {
  const [banner, setBanner] = useState<Banner | null>(null);
  useFocusWatch({
    onFinish: (run) => {
      const running = store.state.running;
      const taskId = running && store.state.tasks.some((t) => t.id === running.taskId) ? running.taskId : null;
      store.ops.addSession(focusRecord(run, taskId));
    },
    onEnd: (end, fresh) => {
      const words = endWords(end);
      setBanner({ id: `${end.kind}-${end.at}`, kind: end.kind === "focus" ? "focus" : "rest", title: words.title, text: words.text });
      if (fresh) void notify(words.notifyTitle, words.notifyBody);
    },
  }, runs);
  const dismiss = useCallback(() => setBanner(null), []);
  const act = useCallback(() => {
    const now = Date.now();
    if (banner?.kind === "focus") runs.update((r) => startBreak(r, now));
    else if (banner?.kind === "rest") runs.update((r) => (r.timer.runningSince === null ? toggle(r, now) : r));
    setBanner(null);
  }, [banner, runs]);
  return { banner, act, dismiss };
}
