/** How statuses, priorities and projects are shown wherever a task appears. */

import type { Priority, Project, TaskStatus } from "../state/document";
import type { IconName } from "../components/icons";

export interface StatusLook {
  status: TaskStatus;
  label: string;
  color: string;
  icon: IconName;
}

/** The four statuses in board order. */
export const STATUSES: readonly StatusLook[] = [
  { status: "todo", label: "待完成", color: "#b6c2a8", icon: "plan" },
  { status: "doing", label: "进行中", color: "#58ad7d", icon: "timer" },
  { status: "done", label: "已完成", color: "#6ba348", icon: "check" },
  { status: "postponed", label: "已顺延", color: "#cfa245", icon: "refresh" },
];

export const STATUS_LOOK = Object.fromEntries(STATUSES.map((s) => [s.status, s])) as Record<TaskStatus, StatusLook>;

/** Unknown stored statuses are drawn as 待完成 rather than not at all. */
export function statusLook(status: string): StatusLook {
  return STATUS_LOOK[status as TaskStatus] ?? STATUS_LOOK.todo;
}

export const PRIORITIES: readonly { priority: Priority; label: string }[] = [
  { priority: 1, label: "高" },
  { priority: 2, label: "中" },
  { priority: 3, label: "低" },
];

export const NEW_GROUP_COLOR = "#58ad7d";
export const NEW_PROJECT_COLOR = "#6ba348";
export const SUGGESTED_GROUP_NAMES = ["信息化建设工作", "宣传工作", "业务工作", "党务工作"] as const;

/** Projects offered by the project choosers: the ones not archived. */
export function activeProjects(projects: readonly Project[]): Project[] {
  return projects.filter((p) => !p.archived);
}
