/** Small documents for the work views' tests. */

import { createDefaultState, type AppState, type Group, type Project, type Task } from "../state/document";

export const TODAY = "2026-03-05";
/** Thursday 5 March 2026, 10:00 local. */
export const NOW = new Date(2026, 2, 5, 10, 0).getTime();

export function task(id: string, fields: Partial<Task> = {}): Task {
  return {
    id, projectId: null, groupId: null, title: id, note: "", status: "todo", priority: 2, isTop3: false,
    planDate: TODAY, estimateMin: null, spentMin: 0, postponeCount: 0, createdAt: NOW, updatedAt: NOW,
    doneAt: null, subtasks: [], ...fields,
  };
}

export const project = (id: string, groupIds: string[] = [], fields: Partial<Project> = {}): Project =>
  ({ id, name: id, color: "#58ad7d", archived: false, groupIds, ...fields });

export const group = (id: string, order: number, name = id): Group => ({ id, name, color: "#6ea6bf", order });

export function doc(parts: Partial<AppState>): AppState {
  return { ...createDefaultState(NOW), ...parts };
}
