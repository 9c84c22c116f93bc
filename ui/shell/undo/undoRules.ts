/** What the undo toast says after each step, undo and redo, and which keys undo and redo. */

import type { Step } from "../../state/history";
import type { OpName } from "../../state/operations";
import type { HistoryEvent } from "../../state/store";

/** How long the toast stays (while the pointer is not on it). */
export const UNDO_TOAST_MS = 6000;

/** The word for a step, by the most telling of its operations (the first of this list it ran). */
const WORDS: readonly (readonly [OpName, string])[] = [
  ["importState", "导入备份"], ["reset", "清空数据"], ["clockOut", "收工"],
  ["removeTask", "删除任务"], ["removeProject", "删除项目"], ["removeGroup", "删除分类"], ["removeSticky", "删除便签"], ["removeNote", "删除随手记"],
  ["addTask", "新建任务"], ["updateTask", "修改任务"], ["setStatus", "改状态"], ["moveTask", "调顺序"],
  ["startTimer", "开始计时"], ["stopTimer", "暂停计时"], ["addSubtask", "加步骤"], ["toggleSubtask", "勾步骤"], ["setTop3", "挑要事"],
  ["addSticky", "贴便签"], ["updateSticky", "改便签"], ["addNote", "记一笔"],
  ["generateDaily", "生成日志"], ["saveLog", "改日志"], ["clockIn", "上班打卡"], ["saveWeeklyLog", "改周报"],
  ["addProject", "新建项目"], ["updateProject", "改项目"], ["addGroup", "新建分类"], ["updateGroup", "改分类"],
];
const DELETES: ReadonlySet<OpName> = new Set<OpName>(["removeTask", "removeProject", "removeGroup", "removeSticky", "removeNote"]);

export function stepWord(step: Pick<Step, "ops" | "label">): string {
  if (step.label) return step.label;
  return WORDS.find(([op]) => step.ops.includes(op))?.[1] ?? "上一步";
}

export interface UndoToast {
  text: string;
  /** What the toast's button does. */
  action: "undo" | "redo";
  /** The step it speaks of; a new toast for every event, even of the same step. */
  step: number;
  seq: number;
}

let seq = 0;

/**
 * The toast after a history event, or null for none (a step that destroyed nothing: its toast
 * would offer to undo something else than what it says). A step the view named, and every
 * deletion, offer their undo; an undo offers the redo and a redo the undo again.
 */
export function toastFor(event: HistoryEvent): UndoToast | null {
  if (event.kind === "clear") return null;
  const step = event.step;
  const of = (text: string, action: UndoToast["action"]): UndoToast => ({ text, action, step: step.id, seq: ++seq });
  if (event.kind === "undo") return of(`已撤销「${stepWord(step)}」`, "redo");
  if (event.kind === "redo") return of(`已重做「${stepWord(step)}」`, "undo");
  if (step.label) return of(`已${step.label}`, "undo");
  return step.ops.some((op) => DELETES.has(op)) ? of("已删除", "undo") : null;
}

/** The header's 撤销 button: its hint names the step it takes back; null when there is none. */
export function undoButtonHint(last: Pick<Step, "ops" | "label"> | null, keyHint: string): string | null {
  return last ? `撤销「${stepWord(last)}」（${keyHint}）` : null;
}

type Keys = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">;

/** Ctrl+Z (⌘+Z) undoes; Ctrl+Shift+Z (⌘+Shift+Z) and Ctrl+Y redo. */
export function undoKey(e: Keys): "undo" | "redo" | null {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const key = e.key.toLowerCase();
  if (key === "z") return e.shiftKey ? "redo" : "undo";
  if (key === "y" && !e.shiftKey && e.ctrlKey) return "redo";
  return null;
}

const NOT_TEXT = new Set(["button", "checkbox", "radio", "range", "color", "file", "submit", "reset", "image"]);

/** Whether the element takes typing, where the keys are the browser's own undo of the text. */
export function takesTyping(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  if (tag === "TEXTAREA") return true;
  if (tag === "INPUT") return !NOT_TEXT.has(((el as HTMLInputElement).type || "text").toLowerCase());
  return (el as HTMLElement).isContentEditable === true;
}
