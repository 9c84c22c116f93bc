/** A new task record as `addTask` makes it, which a new repeating series starts from too. */

import type { Task } from "./document";
import type { NewTaskFields, OpContext } from "./operations";

export function newTask(c: OpContext, f: NewTaskFields): Task {
  return {
    id: c.newId("t"),
    projectId: f.projectId ?? null,
    groupId: f.groupId ?? null,
    title: f.title.trim(),
    note: f.note ?? "",
    status: f.status ?? "todo",
    priority: f.priority ?? 2,
    isTop3: f.isTop3 ?? false,
    planDate: f.planDate,
    estimateMin: f.estimateMin ?? null,
    spentMin: 0,
    postponeCount: 0,
    postponedTo: [],
    createdAt: c.now,
    updatedAt: c.now,
    doneAt: null,
    subtasks: f.subtasks ?? [],
    ...(f.due ? { due: f.due } : {}),
  };
}
