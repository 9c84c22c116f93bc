// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { createDefaultState } from "../../state/document";
import type { Step } from "../../state/history";
import { stepWord, takesTyping, toastFor, undoKey } from "./undoRules";

const doc = createDefaultState(0);
const step = (ops: Step["ops"], label?: string): Step => ({ id: 7, before: doc, after: doc, ops, at: 0, label });

describe("the undo toast", () => {
  it.each<[string, Parameters<typeof toastFor>[0], { text: string; action: string } | null]>([
    ["a deletion offers its undo", { kind: "step", step: step(["removeSticky"]) }, { text: "已删除", action: "undo" }],
    ["a named action offers its undo", { kind: "step", step: step(["saveWeeklyLog"], "重新生成周报") }, { text: "已重新生成周报", action: "undo" }],
    ["any other step takes the toast away", { kind: "step", step: step(["setStatus"]) }, null],
    ["an undo names the step and offers the redo", { kind: "undo", step: step(["updateTask", "setStatus"]) }, { text: "已撤销「修改任务」", action: "redo" }],
    ["a redo offers the undo again", { kind: "redo", step: step(["saveLog", "clockOut", "addTask"]) }, { text: "已重做「收工」", action: "undo" }],
    ["a fresh history takes it away", { kind: "clear" }, null],
  ])("%s", (_what, event, toast) => {
    const t = toastFor(event);
    expect(t && { text: t.text, action: t.action }).toEqual(toast);
  });

  it("names a step by the label it was given, else by its most telling operation", () => {
    expect(stepWord(step(["setStatus", "moveTask"]))).toBe("改状态");
    expect(stepWord(step(["importState"], "导入备份"))).toBe("导入备份");
    expect(stepWord(step(["replaceState"]))).toBe("上一步");
  });
});

describe("the undo keys", () => {
  const key = (k: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "shiftKey" | "altKey", boolean>> = {}) =>
    undoKey({ key: k, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods });

  it.each([
    ["Ctrl+Z", key("z", { ctrlKey: true }), "undo"],
    ["⌘+Z", key("z", { metaKey: true }), "undo"],
    ["Ctrl+Shift+Z", key("Z", { ctrlKey: true, shiftKey: true }), "redo"],
    ["Ctrl+Y", key("y", { ctrlKey: true }), "redo"],
    ["⌘+Y (not a Mac habit)", key("y", { metaKey: true }), null],
    ["Ctrl+Alt+Z", key("z", { ctrlKey: true, altKey: true }), null],
    ["Z alone", key("z"), null],
  ])("%s", (_what, action, expected) => expect(action).toBe(expected));

  it("are left to the browser in fields that take typing", () => {
    const el = (html: string) => {
      const box = document.createElement("div");
      box.innerHTML = html;
      return box.firstElementChild;
    };
    expect(takesTyping(el("<textarea></textarea>"))).toBe(true);
    expect(takesTyping(el("<input>"))).toBe(true);
    expect(takesTyping(el('<input type="number">'))).toBe(true);
    expect(takesTyping(el('<input type="checkbox">'))).toBe(false);
    expect(takesTyping(el("<button></button>"))).toBe(false);
    expect(takesTyping(null)).toBe(false);
  });
});
