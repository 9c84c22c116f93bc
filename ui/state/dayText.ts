/** The day text: the day's tasks as a work plan, one numbered section per work category. */

import type { AppState, Task, TaskStatus } from "./document";

export const STATUS_MARK: Record<TaskStatus, string> = {
  done: "（已完成）",
  doing: "（进行中）",
  postponed: "（已顺延）",
  todo: "",
};

export const OTHER_SECTION = { name: "其他工作", color: "#a9b79c" } as const;

const NUMERALS = ["一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二", "十三", "十四", "十五"];

/** 一 … 十五 for the first fifteen sections, digits from the sixteenth on. */
export function sectionNumeral(index: number): string {
  return NUMERALS[index] ?? String(index + 1);
}

export interface Section {
  name: string;
  color: string;
  tasks: Task[];
}

/** The category a task is filed under: its own, else its project's only one. */
export function taskCategoryId(state: AppState, task: Task): string | null {
  if (task.groupId) return task.groupId;
  const project = state.projects.find((p) => p.id === task.projectId);
  return project && project.groupIds.length === 1 ? project.groupIds[0] : null;
}

/** Sections in category order, "其他工作" last, empty sections dropped. */
export function buildSections(state: AppState, tasks: Task[]): Section[] {
  const sections: Section[] = [];
  const byName = new Map<string, Section>();
  const nameOfGroup = new Map<string, string>();
  for (const g of [...state.groups].sort((a, b) => a.order - b.order)) {
    nameOfGroup.set(g.id, g.name);
    if (!byName.has(g.name)) {
      const s = { name: g.name, color: g.color, tasks: [] };
      byName.set(g.name, s);
      sections.push(s);
    }
  }
  const other: Section = { ...OTHER_SECTION, tasks: [] };
  for (const task of tasks) {
    const id = taskCategoryId(state, task);
    const name = id === null ? undefined : nameOfGroup.get(id);
    (name === undefined ? other : byName.get(name)!).tasks.push(task);
  }
  sections.push(other);
  return sections.filter((s) => s.tasks.length > 0);
}

export function ownerOf(state: AppState): string {
  return state.settings.ownerName.trim() || "我";
}

/** The generated log text of one day. */
export function dayText(state: AppState, key: string): string {
  const [y, m, d] = key.split("-").map(Number);
  const title = `${ownerOf(state)}的${y}年${m}月${d}日工作计划`;
  const sections = buildSections(state, state.tasks.filter((t) => t.planDate === key));
  const lines: string[] = [];
  sections.forEach((s, i) => {
    lines.push(`${sectionNumeral(i)}、${s.name}`);
    s.tasks.forEach((t, j) => lines.push(`  ${j + 1}. ${t.title}${STATUS_MARK[t.status] ?? ""}；`));
  });
  return `${title}\n\n${lines.length ? lines.join("\n") : "今天没有排计划。"}`;
}
