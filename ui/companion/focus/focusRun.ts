/**
 * The focus timer's run as one small record outside any component, so that it keeps going while
 * the user looks at another section, while the window is hidden and across a restart. It is kept
 * in local storage under "hma.focus.v1" (per machine, like the reminder record) and is driven by
 * timestamps: the main window sets one timer for the moment the run or the break ends.
 */

import { pause, pickLength, start, tick, type FinishedRun, type FocusLength, type FocusState, INITIAL_FOCUS } from "./focusTimer";

export const FOCUS_KEY = "hma.focus.v1";
export const BREAK_MIN = 5;
/** An end noticed later than this (the program was closed) is recorded, but not voiced. */
export const STALE_END_MS = 10 * 60_000;

/** What ended last, for the banner, the pet's line and the notification. */
export interface FocusEnd {
  kind: "focus" | "break";
  /** When it ended (the planned moment, also when it was noticed later). */
  at: number;
  durationMin: number;
}

export interface FocusRun {
  timer: FocusState;
  /** When the 5-minute break ends; null when no break runs. */
  breakUntil: number | null;
  lastEnd: FocusEnd | null;
}

export const INITIAL_RUN: FocusRun = { timer: INITIAL_FOCUS, breakUntil: null, lastEnd: null };

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The stored record, or the initial one for anything missing or malformed. */
export function parseRun(text: string | null): FocusRun {
  if (!text) return INITIAL_RUN;
  try {
    const raw = JSON.parse(text) as Record<string, unknown>;
    const t = (raw.timer ?? {}) as Record<string, unknown>;
    const length: FocusLength = t.length === 50 ? 50 : 25;
    let remaining = finite(t.remaining) ? Math.min(length * 60, Math.max(0, Math.round(t.remaining))) : length * 60;
    const runningSince = finite(t.runningSince) ? t.runningSince : null;
    // A run that finished is offered again full: 再来一轮 fills it anyway.
    if (remaining === 0 && runningSince === null) remaining = length * 60;
    const e = raw.lastEnd as Record<string, unknown> | null | undefined;
    const lastEnd: FocusEnd | null =
      e && (e.kind === "focus" || e.kind === "break") && finite(e.at) && finite(e.durationMin) ? { kind: e.kind, at: e.at, durationMin: e.durationMin } : null;
    return { timer: { length, remaining, runningSince }, breakUntil: finite(raw.breakUntil) ? raw.breakUntil : null, lastEnd };
  } catch {
    return INITIAL_RUN;
  }
}

/** When the running run or break ends, whichever comes first; null when neither runs. */
export function nextEnd(run: FocusRun): number | null {
  const { timer } = run;
  const focusEnd = timer.runningSince === null ? null : timer.runningSince + timer.remaining * 1000;
  if (focusEnd === null) return run.breakUntil;
  return run.breakUntil === null ? focusEnd : Math.min(focusEnd, run.breakUntil);
}

/**
 * Brings the run up to `now`: a run that reached zero stops and is handed out (ended at its
 * planned moment, so a run noticed after a restart keeps its true times); a break that is over
 * ends. The same record when nothing ended.
 */
export function settle(run: FocusRun, now: number): { run: FocusRun; finished: FinishedRun | null; ended: FocusEnd | null } {
  const { timer } = run;
  if (timer.runningSince !== null) {
    const due = timer.runningSince + timer.remaining * 1000;
    const r = tick(timer, Math.min(now, due));
    if (r.finished) {
      const ended: FocusEnd = { kind: "focus", at: r.finished.endedAt, durationMin: r.finished.durationMin };
      return { run: { ...run, timer: r.state, lastEnd: ended }, finished: r.finished, ended };
    }
  }
  if (run.breakUntil !== null && now >= run.breakUntil) {
    const ended: FocusEnd = { kind: "break", at: run.breakUntil, durationMin: BREAK_MIN };
    return { run: { ...run, breakUntil: null, lastEnd: ended }, finished: null, ended };
  }
  return { run, finished: null, ended: null };
}

/** 开始 / 暂停 of the main button; starting a run ends a break. */
export function toggle(run: FocusRun, now: number): FocusRun {
  if (run.timer.runningSince !== null) return { ...run, timer: pause(run.timer, now) };
  return { ...run, timer: start(run.timer, now), breakUntil: null };
}

/** A length button or 重置: the run stops and is filled again. */
export function choose(run: FocusRun, length: FocusLength): FocusRun {
  return { ...run, timer: pickLength(length) };
}

/** The break offered when a run finished: five minutes from now, with the timer filled again. */
export function startBreak(run: FocusRun, now: number): FocusRun {
  return { ...run, timer: pickLength(run.timer.length), breakUntil: now + BREAK_MIN * 60_000 };
}

export function endBreak(run: FocusRun): FocusRun {
  return run.breakUntil === null ? run : { ...run, breakUntil: null };
}

/** Whether an end is fresh enough to be told by a notification or the pet. */
export const endIsFresh = (end: FocusEnd, now: number): boolean => now - end.at < STALE_END_MS;

/** The texts of an end: banner title and text, the pet's line and the desktop notification. */
export function endWords(end: FocusEnd): { title: string; text: string; petLine: string; notifyTitle: string; notifyBody: string } {
  if (end.kind === "focus") {
    return {
      title: `专注完成 · ${end.durationMin} 分钟`,
      text: "这一轮记进今日番茄了。起来走走，歇 5 分钟？",
      petLine: `${end.durationMin} 分钟专注完成！起来走走，歇 5 分钟吧～`,
      notifyTitle: "专注完成",
      notifyBody: `${end.durationMin} 分钟专注结束了，歇 5 分钟再来。`,
    };
  }
  return {
    title: "休息结束",
    text: "5 分钟到了，回来再来一轮？",
    petLine: "休息好啦，回来接着干吧～",
    notifyTitle: "休息结束",
    notifyBody: "5 分钟休息到了，回来再来一轮吧。",
  };
}

/** The one record of this page: read from local storage, written back on every change. */
export class FocusRunStore {
  private run: FocusRun;
  /** The stored text the run was last read from or written as. */
  private text: string | null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly storage: Pick<Storage, "getItem" | "setItem"> | null) {
    this.text = this.stored();
    this.run = parseRun(this.text);
  }

  get = (): FocusRun => this.run;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Takes what another window stored (its storage notification); listeners hear of a change only. */
  reload(): void {
    const before = this.run;
    this.take();
    if (this.run !== before) this.emit();
  }

  update(change: (run: FocusRun) => FocusRun): FocusRun {
    const before = this.run;
    // Another window (a second tab in serve mode) may have changed it since.
    this.take();
    const next = change(this.run);
    if (next !== this.run) {
      this.run = next;
      try {
        const text = JSON.stringify(next);
        this.storage?.setItem(FOCUS_KEY, text);
        this.text = text;
      } catch {
        /* a full storage keeps the run in memory only */
      }
    }
    if (this.run !== before) this.emit();
    return next;
  }

  private stored(): string | null {
    try {
      return this.storage?.getItem(FOCUS_KEY) ?? null;
    } catch {
      return null;
    }
  }

  private take(): void {
    const text = this.stored();
    if (text === this.text) return;
    this.text = text;
    const next = parseRun(text);
    if (JSON.stringify(next) !== JSON.stringify(this.run)) this.run = next;
  }

  private emit(): void {
    for (const l of [...this.listeners]) l();
  }
}
