/**
 * One pet's voice: its bubble with the hide timer (a reminder's bubble waits for its answer), its
 * mood, and the answers to its buttons.
 */

import { useCallback, useEffect, useRef, useState } from "react";
import { pickLine, type SpeechKind } from "./lines";
import { bubbleStays, type Bubble } from "./petRules";
import { acknowledge, mute, readRecord, REMINDER_KEY, snooze, updateRecord, type RecordStorage } from "./reminderRecord";

export type Answer = "main" | "snooze" | "mute";

export function usePetVoice({ storage, hideMs, interval }: {
  storage: RecordStorage;
  hideMs: number;
  /** The current intervals, for the snooze. */
  interval: () => { waterEveryMin: number; standEveryMin: number };
}) {
  const [bubble, setBubble] = useState<Bubble | null>(null);
  const [mood, setMood] = useState("idle");
  const [record, setRecord] = useState(() => readRecord(storage, Date.now()));
  const bubbleRef = useRef<Bubble | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const show = useCallback((next: Bubble | null) => {
    bubbleRef.current = next;
    setBubble(next);
    setMood(next ? next.mood : "idle");
  }, []);

  const speak = useCallback((text: string, lineMood: string, kind: SpeechKind = "hello") => {
    show({ id: Date.now(), text, mood: lineMood, kind });
    clearTimeout(timer.current);
    if (!bubbleStays(kind)) timer.current = setTimeout(() => show(null), hideMs);
  }, [hideMs, show]);

  const quiet = useCallback(() => {
    clearTimeout(timer.current);
    show(null);
  }, [show]);

  const reread = useCallback(() => setRecord(readRecord(storage, Date.now())), [storage]);

  const answer = useCallback((what: Answer) => {
    const current = bubbleRef.current;
    if (!current) return;
    const kind = current.kind === "water" || current.kind === "stand" ? current.kind : null;
    const now = Date.now();
    if (what === "mute") {
      setRecord(updateRecord(storage, now, (r) => mute(r, now)));
      quiet();
    } else if (what === "snooze" && kind) {
      const every = kind === "water" ? interval().waterEveryMin : interval().standEveryMin;
      setRecord(updateRecord(storage, now, (r) => snooze(r, kind, every, now)));
      quiet();
    } else if (what === "main" && kind) {
      setRecord(updateRecord(storage, now, (r) => acknowledge(r, kind, now)));
      const done = pickLine("done");
      speak(done.text, done.mood, "done");
    } else {
      quiet();
    }
  }, [interval, quiet, speak, storage]);

  useEffect(() => {
    const onStorage = (e: StorageEvent) => {
      if (e.key === REMINDER_KEY || e.key === null) reread();
    };
    window.addEventListener("storage", onStorage);
    return () => {
      window.removeEventListener("storage", onStorage);
      clearTimeout(timer.current);
    };
  }, [reread]);

  return { bubble, bubbleRef, mood, record, speak, quiet, answer, reread };
}
