/** What the dashboard says: the greeting, today's counts and progress, the time lines and the footer. */

import { dateKey, formatClock, formatDayLabel, formatDuration, hourOfDay } from "../../state/dates";
import type { AppState } from "../../state/document";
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
  focus: FocusToday;
  energy: number | null;
  moodNote: string;
  footer: { time: string; clockIn: string };
}

/**
 * Everything the dashboard shows that follows the document, the minute and today's usage
 * slices. The time figures count the stored slices of today and the usage slices together.
 */
export function dashboardModel(state: AppState, now: number, usage: AppState["slices"]): DashboardModel {
  const today = dateKey(now);
  const todayUsage = { key: today, slices: usage };
  const counts = todayCounts(state, today);
  const split = timeSplit(countedSlices(state.slices, today, todayUsage));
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
    focus: focusToday(state, today),
    energy: log?.energy ?? null,
    moodNote: log?.moodNote ?? "",
    footer: {
      time: `深度 ${formatDuration(split.deep)} · 沟通 ${formatDuration(split.comm)} · 其他 ${formatDuration(split.other)}`,
      clockIn: clockIn ? `上班 ${clockIn}` : "还没打卡",
    },
  };
}
