/** What the dashboard says: the greeting, today's counts and progress, the time lines and the footer. */

import { dateKey, formatClock, formatDayLabel, formatDuration, hourOfDay } from "../../state/dates";
import type { CountedSlice, SampledSlice } from "../../state/sliceEdits";
import type { AppState } from "../../state/document";
import { dueWhen, type DueSummary } from "../../state/due";
import { tasksOfDay } from "../../state/planDays";
import { countedSlices, timeSplit } from "../../work/activity";
import { runningTask } from "../../work/timer";
import { weekChart, weekDays, type WeekChart } from "../../work/stats/statsRules";

/** By the hour of the day, then "，" and the trimmed name when there is one. */
export function greeting(now: number, ownerName: string): string {
  const h = hourOfDay(now);
  const word = h < 6 ? "还没睡呀" : h < 11 ? "早上好" : h < 14 ? "中午好" : h < 18 ? "下午好" : h < 23 ? "晚上好" : "夜深了";
  const name = ownerName.trim();
  return name ? `${word}，${name}` : word;
}

export interface TodayCounts {
  total: number;
  done: number;
  doing: number;
  postponed: number;
  /** Not done. */
  open: number;
}

export function todayCounts(state: Pick<AppState, "tasks">, key: string): TodayCounts {
  const c: TodayCounts = { total: 0, done: 0, doing: 0, postponed: 0, open: 0 };
  for (const t of tasksOfDay(state.tasks, key)) {
    c.total++;
    if (t.status === "done") c.done++;
    else c.open++;
    if (t.status === "doing") c.doing++;
    if (t.status === "postponed") c.postponed++;
  }
  return c;
}

/** round(done ÷ max(1, today's tasks) × 100) */
export function progressPercent(c: TodayCounts): number {
  return Math.round((c.done / Math.max(1, c.total)) * 100);
}

/** "3月5日 周四 · 今天完成 2 件，还有 2 件在路上" or "… ，全清了". */
export function dateLine(now: number, c: TodayCounts): string {
  return `${formatDayLabel(now)} · 今天完成 ${c.done} 件${c.open > 0 ? `，还有 ${c.open} 件在路上` : "，全清了"}`;
}

/**
 * "深度 2 小时 5 分 · 沟通 40 分钟": both written as the footer under it writes them, so the
 * dashboard never shows "沟通 125 分钟" above "沟通 2 小时 5 分".
 */
export function summaryTimeLine(deep: number, comm: number): string {
  return `深度 ${formatDuration(deep)} · 沟通 ${formatDuration(comm)}`;
}

export interface FocusToday {
  count: number;
  minutes: number;
}

/** The focus records started today and their planned minutes. */
export function focusToday(state: Pick<AppState, "sessions">, key: string): FocusToday {
  let count = 0;
  let minutes = 0;
  for (const s of state.sessions) {
    if (dateKey(s.startedAt) !== key) continue;
    count++;
    minutes += s.durationMin;
  }
  return { count, minutes };
}

export interface DashboardModel {
  today: string;
  greeting: string;
  dateLine: string;
  counts: TodayCounts;
  progress: number;
  /** The running task's title; null when no timer runs (or its task is gone). */
  runningTitle: string | null;
  petLine: string;
  weekDone: number;
  week: WeekChart;
  /** "上班 09:02" or "未打卡" (今日小结). */
  clockInBadge: string;
  summaryLine: string;
  /** "任务计时 {t}": today's time booked with the task timer, the running stretch included. */
  timedLine: string;
  focus: FocusToday;
  energy: number | null;
  moodNote: string;
  footer: { time: string; clockIn: string };
  /** Today's slices as the time axis shows them, corrected. */
  axis: CountedSlice[];
}

/**
 * Everything the dashboard shows that follows the document, the minute and the host's sampled
 * slices. The time figures count the stored and the sampled slices together, as corrected.
 */
export function dashboardModel(state: AppState, now: number, usage: readonly SampledSlice[]): DashboardModel {
  const today = dateKey(now);
  const todayUsage = { key: today, slices: usage };
  const counts = todayCounts(state, today);
  const axis = countedSlices(state.slices, today, todayUsage, state.logs);
  const split = timeSplit(axis);
  const days = weekDays(state, now, todayUsage);
  const log = state.logs[today];
  const clockIn = log?.clockIn ? formatClock(log.clockIn) : null;
  return {
    today,
    greeting: greeting(now, state.settings.ownerName),
    dateLine: dateLine(now, counts),
    counts,
    progress: progressPercent(counts),
    runningTitle: runningTask(state)?.task.title ?? null,
    petLine: counts.open > 0 ? "我陪你把剩下的做完" : "今天可以早点收工",
    weekDone: days.reduce((n, d) => n + d.done, 0),
    week: weekChart(days),
    clockInBadge: clockIn ? `上班 ${clockIn}` : "未打卡",
    summaryLine: summaryTimeLine(split.deep, split.comm),
    timedLine: `任务计时 ${formatDuration(days.find((d) => d.key === today)?.timed ?? 0)}`,
    focus: focusToday(state, today),
    energy: log?.energy ?? null,
    moodNote: log?.moodNote ?? "",
    footer: {
      time: `深度 ${formatDuration(split.deep)} · 沟通 ${formatDuration(split.comm)} · 其他 ${formatDuration(split.other)}`,
      clockIn: clockIn ? `上班 ${clockIn}` : "还没打卡",
    },
    axis,
  };
}

export const DUE_STRIP_ITEMS = 3;

export interface DueStripModel {
  /** "已逾期 1 件 · 今天到期 2 件" (either part alone when the other is 0). */
  count: string;
  overdue: boolean;
  /** The first few, overdue first: the title, and when (today's by their time, overdue ones with their day). */
  items: { id: string; title: string; time: string; overdue: boolean }[];
  more: number;
}

/** What the dashboard's line of deadlines says; null when nothing is overdue or due today. */
export function dueStripModel(due: DueSummary, now: number): DueStripModel | null {
  const all = [...due.overdue.map((t) => ({ t, overdue: true })), ...due.today.map((t) => ({ t, overdue: false }))];
  if (all.length === 0) return null;
  const parts = [due.overdue.length && `已逾期 ${due.overdue.length} 件`, due.today.length && `今天到期 ${due.today.length} 件`].filter(Boolean);
  const items = all.slice(0, DUE_STRIP_ITEMS).map(({ t, overdue }) => ({ id: t.id, title: t.title, time: overdue ? dueWhen(t.due!, now) : t.due!.time, overdue }));
  return { count: parts.join(" · "), overdue: due.overdue.length > 0, items, more: all.length - items.length };
}
