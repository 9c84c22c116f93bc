/**
 * The focus timer (番茄) of 25 or 50 minutes. The countdown is kept as the seconds left at the
 * last start or pause plus the moment of that start, so the time left follows the clock even when
 * the page's timers are held back while its window is hidden.
 */

import { formatElapsed } from "../../state/dates";
import type { FocusSession } from "../../state/document";

export type FocusLength = 25 | 50;
export const FOCUS_LENGTHS: readonly FocusLength[] = [25, 50];

export interface FocusState {
  length: FocusLength;
  /** Seconds left at the last start, pause or reset. */
  remaining: number;
  /** When the running stretch started (the last start or resume); null while stopped. */
  runningSince: number | null;
}

/** A run that reached zero. */
export interface FinishedRun {
  durationMin: FocusLength;
  startedAt: number;
  endedAt: number;
}

export const INITIAL_FOCUS: FocusState = { length: 25, remaining: 25 * 60, runningSince: null };

export function secondsLeft(s: FocusState, now: number): number {
  if (s.runningSince === null) return s.remaining;
  return Math.max(0, s.remaining - Math.floor(Math.max(0, now - s.runningSince) / 1000));
}

/** Picking a length (or 重置, which picks the current one again) stops the timer and fills it. */
export function pickLength(length: FocusLength): FocusState {
  return { length, remaining: length * 60, runningSince: null };
}

/** 开始 / 再来一轮: an empty timer is filled first; every start and resume records its moment. */
export function start(s: FocusState, now: number): FocusState {
  if (s.runningSince !== null) return s;
  return { ...s, remaining: s.remaining === 0 ? s.length * 60 : s.remaining, runningSince: now };
}

/** 暂停: keeps the seconds left. */
export function pause(s: FocusState, now: number): FocusState {
  if (s.runningSince === null) return s;
  return { ...s, remaining: secondsLeft(s, now), runningSince: null };
}

/** The once-a-second check: at zero the timer stops and hands out the finished run. */
export function tick(s: FocusState, now: number): { state: FocusState; finished: FinishedRun | null } {
  if (s.runningSince === null || secondsLeft(s, now) > 0) return { state: s, finished: null };
  return {
    state: { ...s, remaining: 0, runningSince: null },
    finished: { durationMin: s.length, startedAt: s.runningSince, endedAt: now },
  };
}

/** The focus record stored for a finished run; `taskId` is the task being timed when it ended. */
export function focusRecord(run: FinishedRun, taskId: string | null): FocusSession {
  return { id: `f_${run.endedAt}`, taskId, durationMin: run.durationMin, startedAt: run.startedAt, endedAt: run.endedAt, interruptions: 0 };
}

export const RING_RADIUS = 26;
const RING_LENGTH = 2 * Math.PI * RING_RADIUS;

export interface FocusDisplay {
  running: boolean;
  /** "暂停", "再来一轮" or "开始". */
  button: string;
  /** HH:MM:SS of the seconds left. */
  clock: string;
  /** Whole minutes left, rounded up, in the ring's centre. */
  minutesLeft: number;
  /** Share of the run behind us, 0 to 1. */
  done: number;
  /** The ring's stroke-dasharray and stroke-dashoffset for that share, filled clockwise from the top. */
  dash: { array: number; offset: number };
}

export function focusDisplay(s: FocusState, now: number): FocusDisplay {
  const left = secondsLeft(s, now);
  const running = s.runningSince !== null;
  const done = 1 - left / (s.length * 60);
  return {
    running,
    button: running ? "暂停" : left === 0 ? "再来一轮" : "开始",
    clock: formatElapsed(left * 1000),
    minutesLeft: Math.ceil(left / 60),
    done,
    dash: { array: RING_LENGTH, offset: RING_LENGTH * (1 - done) },
  };
}

/** "今日番茄 {n} 个" and "专注 {m} 分钟" from today's focus records. */
export function focusFooter(count: number, minutes: number): { count: string; minutes: string } {
  return { count: `今日番茄 ${count} 个`, minutes: `专注 ${Math.round(minutes)} 分钟` };
}
