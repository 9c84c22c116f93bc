/** What the desktop card shows: its date line, tabs, plan summary, groups and footer. */

import type { AppState, Task, TaskStatus } from "../state/document";
import { formatClock, formatDuration } from "../state/dates";
import { tasksOfDay } from "../state/planDays";

export type CardTab = "plan" | "sticky";
export const TAB_KEY = "hma.card.tab";
export const POS_KEY = "hma.card.pos";
export const POS_SAVE_MS = 1500;

const WEEKDAY = ["日", "一", "二", "三", "四", "五", "六"];

/** "3 月 5 日 · 四" */
export function cardDate(now: number): string {
  const d = new Date(now);
  return `${d.getMonth() + 1} 月 ${d.getDate()} 日 · ${WEEKDAY[d.getDay()]}`;
}

export function cardTime(now: number, timing: boolean): string {
  return formatClock(now) + (timing ? " · 计时中" : "");
}

/** The card's opacity: the setting held to 0.94 … 1, 0.97 when it is missing. */
export function cardOpacity(setting: unknown): number {
  if (typeof setting !== "number" || !Number.isFinite(setting)) return 0.97;
  return Math.min(1, Math.max(0.94, setting));
}

export function readTab(storage: Pick<Storage, "getItem"> | null): CardTab {
  try {
    return storage?.getItem(TAB_KEY) === "sticky" ? "sticky" : "plan";
  } catch {
    return "plan";
  }
}

export function readCardPos(storage: Pick<Storage, "getItem"> | null): { x: number; y: number } | null {
  try {
    const v: unknown = JSON.parse(storage?.getItem(POS_KEY) ?? "null");
    if (typeof v !== "object" || v === null) return null;
    const { x, y } = v as { x?: unknown; y?: unknown };
    return typeof x === "number" && Number.isFinite(x) && typeof y === "number" && Number.isFinite(y) ? { x, y } : null;
  } catch {
    return null;
  }
}

export interface TaskGroup {
  status: TaskStatus;
  label: string;
  tasks: Task[];
}

export interface PlanSummary {
  done: number;
  total: number;
  percent: number;
  spent: string;
  groups: TaskGroup[];
  allDone: boolean;
}

const GROUPS: [TaskStatus, string][] = [["doing", "进行中"], ["todo", "待完成"], ["postponed", "已顺延"], ["done", "已完成"]];

export function planSummary(state: AppState, today: string): PlanSummary {
  const tasks = tasksOfDay(state.tasks, today);
  const done = tasks.filter((t) => t.status === "done").length;
  const total = tasks.length;
  const groups = GROUPS.map(([status, name]) => {
    const list = tasks.filter((t) => t.status === status);
    return { status, label: status === "doing" ? name : `${name} ${list.length}`, tasks: list };
  }).filter((g) => g.tasks.length > 0);
  return {
    done,
    total,
    percent: total === 0 ? 0 : Math.round((done / total) * 100),
    spent: formatDuration(tasks.reduce((sum, t) => sum + t.spentMin, 0)),
    groups,
    allDone: total > 0 && done === total,
  };
}

export function tabLabels(plan: PlanSummary, stickyCount: number): Record<CardTab, string> {
  return {
    plan: plan.total > 0 ? `今日计划 ${plan.done}/${plan.total}` : "今日计划",
    sticky: stickyCount > 0 ? `便利签 ${stickyCount}` : "便利签",
  };
}

export function cardFooter(plan: PlanSummary): { mood: "happy" | "idle"; line: string } {
  return plan.allDone ? { mood: "happy", line: "全做完了，真厉害！早点收工" } : { mood: "idle", line: "慢慢来，做完了我会夸你" };
}
