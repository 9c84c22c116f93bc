/**
 * The day text and the week text: the tasks of a day or of a week as a work plan, one
 * numbered section per work category.
 */

import { addDays, dateKey, weekStart } from "./dates";
import type { AppState, Task, TaskStatus } from "./document";
import { tasksOfDay, tasksOfDays, type TaskOnDay } from "./planDays";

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
  // Sections go by name: a category of the user's own called "其他工作" takes the uncategorised tasks too.
  let other = byName.get(OTHER_SECTION.name);
  if (!other) {
    other = { ...OTHER_SECTION, tasks: [] };
    sections.push(other);
  }
  for (const task of tasks) {
    const id = taskCategoryId(state, task);
    const name = id === null ? undefined : nameOfGroup.get(id);
    (name === undefined ? other : byName.get(name)!).tasks.push(task);
  }
  return sections.filter((s) => s.tasks.length > 0);
}

export function ownerOf(state: AppState): string {
  return state.settings.ownerName.trim() || "我";
}

const itemOf = (t: Task): string => `${t.title}${STATUS_MARK[t.status] ?? ""}；`;

/** Numbered section lines; `item` writes one task's line after its number. */
function sectionLines(sections: Section[], item: (t: Task) => string): string[] {
  const lines: string[] = [];
  sections.forEach((s, i) => {
    lines.push(`${sectionNumeral(i)}、${s.name}`);
    s.tasks.forEach((t, j) => lines.push(`  ${j + 1}. ${item(t)}`));
  });
  return lines;
}

const keyParts = (key: string): number[] => key.split("-").map(Number);

/** The generated log text of one day. */
export function dayText(state: AppState, key: string): string {
  const [y, m, d] = keyParts(key);
  const title = `${ownerOf(state)}的${y}年${m}月${d}日工作计划`;
  const lines = sectionLines(buildSections(state, tasksOfDay(state.tasks, key)), itemOf);
  return `${title}\n\n${lines.length ? lines.join("\n") : "今天没有排计划。"}`;
}

/** The seven date keys of the week holding `date`, Monday first. */
export function weekKeys(date: Date | number): string[] {
  const monday = weekStart(date);
  return Array.from({ length: 7 }, (_, i) => dateKey(addDays(monday, i)));
}

/**
 * The week's tasks ordered by day, each once: on the last of its days in the week (a task
 * postponed within the week counts where it went), as it stood then. Tasks of one day keep
 * their list order.
 */
export function weekTasks(state: Pick<AppState, "tasks">, date: Date | number): TaskOnDay[] {
  const keys = new Set(weekKeys(date));
  const tasks = tasksOfDays(state.tasks, (k) => keys.has(k));
  // Array.prototype.sort is stable, so equal days keep the list order.
  return tasks.sort((a, b) => (a.day < b.day ? -1 : a.day > b.day ? 1 : 0));
}

/** The generated plan text of the week holding `date`, every item carrying its "{M}/{D}". */
export function weekText(state: AppState, date: Date | number): string {
  const keys = weekKeys(date);
  const [y, m, d] = keyParts(keys[0]);
  const [, sm, sd] = keyParts(keys[6]);
  const title = `${ownerOf(state)}的${y}年${m}月${d}日-${sm}月${sd}日工作计划`;
  const listed = weekTasks(state, date);
  const dayOf = new Map(listed.map(({ task, day }) => [task, day]));
  const lines = sectionLines(buildSections(state, listed.map((x) => x.task)), (t) => {
    const [, tm, td] = keyParts(dayOf.get(t)!);
    return `${tm}/${td} ${itemOf(t)}`;
  });
  return `${title}\n\n${lines.length ? lines.join("\n") : "这周还没有排计划。"}`;
}

