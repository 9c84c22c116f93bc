/** A large, realistic state document: three years of tasks and logs. */

import { createDefaultState, type AppState, type Task } from "../../ui/state/document";
import { addDays, dateKey } from "../../ui/state/dates";

/** How much of each kind of record a generated document holds. */
export interface DocumentSize {
  tasks: number;
  days: number;
  sessions: number;
  stickies: number;
}

/** Three years of a busy user's work. */
export const FULL_SIZE: DocumentSize = { tasks: 20_000, days: 1000, sessions: 2000, stickies: 500 };
/** Enough of everything to run every figure once (the check that the benchmarks still work). */
export const QUICK_SIZE: DocumentSize = { tasks: 400, days: 30, sessions: 40, stickies: 10 };

export function largeDocument(end: Date, size: DocumentSize = FULL_SIZE): AppState {
  const s = createDefaultState(end.getTime());
  const start = addDays(end, -3 * 365);
  const groups = ["信息化建设工作", "宣传工作", "综合事务", "党建工作", "后勤保障", "培训学习"].map((name, i) => ({
    id: `g_${i}`, name, color: "#6ba348", order: i,
  }));
  const projects = Array.from({ length: 40 }, (_, i) => ({
    id: `p_${i}`, name: `项目${i}`, color: "#58ad7d", archived: i % 7 === 0, groupIds: [groups[i % groups.length].id],
  }));
  const statuses = ["todo", "doing", "done", "done", "done", "postponed"] as const;
  const tasks: Task[] = Array.from({ length: size.tasks }, (_, i) => {
    const day = addDays(start, Math.floor((i / size.tasks) * 3 * 365));
    const t = day.getTime() + 9 * 3600_000;
    return {
      id: `t_${i.toString(36)}x${(i * 7919).toString(36)}`,
      projectId: i % 3 === 0 ? null : projects[i % projects.length].id,
      groupId: i % 5 === 0 ? groups[i % groups.length].id : null,
      title: `核对第${i}号事项的材料并整理归档`,
      note: i % 4 === 0 ? "跟进一下，周五前给到反馈。" : "",
      status: statuses[i % statuses.length],
      priority: ((i % 3) + 1) as 1 | 2 | 3,
      isTop3: i % 9 === 0,
      planDate: dateKey(day),
      estimateMin: i % 2 ? 30 : null,
      spentMin: (i % 120) + 0.25,
      postponeCount: i % 6 === 5 ? 1 : 0,
      createdAt: t,
      updatedAt: t + 3600_000,
      doneAt: i % 6 >= 2 && i % 6 <= 4 ? t + 7200_000 : null,
      subtasks: i % 10 === 0 ? [{ id: `sub_${i}a`, title: "第一步", done: true }, { id: `sub_${i}b`, title: "第二步", done: false }] : [],
    };
  });
  const logs: AppState["logs"] = {};
  for (let d = 0; d < size.days; d++) {
    const day = addDays(end, -d);
    const key = dateKey(day);
    const text = `我的${key}工作计划\n\n一、信息化建设工作\n  1. 核对门户网站改版清单（已完成）；\n  2. 机房巡检记录归档；\n二、宣传工作\n  1. 周报素材整理（进行中）；`;
    logs[key] = {
      date: key, autoSummary: text, finalSummary: text, clockIn: day.getTime() + 9 * 3600_000,
      clockOut: day.getTime() + 18.5 * 3600_000, overtimeMin: 30, energy: (d % 5) + 1, moodNote: d % 3 ? "" : "还行",
    };
  }
  const sessions = Array.from({ length: size.sessions }, (_, i) => {
    const endedAt = end.getTime() - i * 3 * 3600_000;
    return { id: `f_${endedAt}`, taskId: tasks[(i * 7) % tasks.length].id, durationMin: i % 2 ? 25 : 50, startedAt: endedAt - 25 * 60_000, endedAt, interruptions: 0 };
  });
  const stickies = Array.from({ length: size.stickies }, (_, i) => ({
    id: `st_${i}`, content: `便利签 ${i}：下午三点前把材料交给办公室`, color: (["green", "lemon", "pink", "sky", "cream"] as const)[i % 5],
    pinned: i % 25 === 0, createdAt: end.getTime() - i * 86_400_000, updatedAt: end.getTime() - i * 86_400_000,
  }));
  return { ...s, tasks, projects, groups, logs, sessions, stickies, settings: { ...s.settings, ownerName: "小禾", monthlySalary: 12000 } };
}

/** The large document with its last `count` tasks planned for the day of `end`, in every status. */
export function withTodayTasks(doc: AppState, end: Date, count = 200): AppState {
  const today = dateKey(end);
  const statuses = ["todo", "todo", "doing", "done", "postponed"] as const;
  const tasks = doc.tasks.map((t, i) => {
    const k = i - (doc.tasks.length - count);
    if (k < 0) return t;
    const status = statuses[k % statuses.length];
    return { ...t, planDate: today, status, isTop3: k < 3, doneAt: status === "done" ? end.getTime() - 3600_000 : null };
  });
  return { ...doc, tasks };
}

/** The large document with a month of stored time slices: working days from 9 to 18, 5 to 55 minutes each. */
export function withMonthOfSlices(doc: AppState, end: Date): AppState {
  const categories = ["coding", "coding", "doc", "chat", "meeting", "browse", "design", "idle", "other"] as const;
  const slices: AppState["slices"] = [];
  for (let d = 30; d >= 0; d--) {
    const day = addDays(end, -d);
    if (day.getDay() === 0 || day.getDay() === 6) continue;
    let t = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 9).getTime();
    const stop = d === 0 ? end.getTime() : new Date(day.getFullYear(), day.getMonth(), day.getDate(), 18).getTime();
    for (let i = 0; t < stop; i++) {
      const category = categories[(i * 5 + d) % categories.length];
      const len = (5 + ((i * 13 + d * 7) % 50)) * 60_000;
      slices.push({ id: `s_${d}_${i}`, start: t, end: Math.min(stop, t + len), app: "Code", title: "hemiao", category, taskId: null });
      t += len + 60_000;
    }
  }
  return { ...doc, slices };
}

/** The document of one year: tasks, logs and sessions of the last 365 days (about 2.6 MB). */
export function oneYear(doc: AppState, end: Date): AppState {
  const year = dateKey(addDays(end, -365));
  return {
    ...doc,
    tasks: doc.tasks.filter((t) => t.planDate >= year),
    logs: Object.fromEntries(Object.entries(doc.logs).filter(([k]) => k >= year)),
    sessions: doc.sessions.slice(0, 700),
  };
}
