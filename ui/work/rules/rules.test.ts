import { describe, expect, it } from "vitest";
import type { ActivityRule } from "../../state/document";
import { RULE_TEXTS, applyToLastWeek, builtinRows, ruleLine, ruleProblem, rulesArgument, withRule, withoutRule } from "./activityRules";

const postman: ActivityRule = { field: "app", contains: "Postman", category: "coding" };

describe("rules for filing programs", () => {
  it.each([
    ["a new rule", { field: "title", contains: "周会", category: "meeting" }, null],
    ["only blanks", { field: "app", contains: "  ", category: "doc" }, RULE_TEXTS.empty],
    ["the same text in another case", { field: "app", contains: " postman ", category: "doc" }, RULE_TEXTS.duplicate],
    ["the same text for the title", { field: "title", contains: "postman", category: "doc" }, null],
    ["61 characters", { field: "title", contains: "禾".repeat(61), category: "doc" }, RULE_TEXTS.tooLong],
    ["60 characters", { field: "title", contains: "禾".repeat(60), category: "doc" }, null],
  ] as [string, ActivityRule, string | null][])("%s", (_, rule, problem) => {
    expect(ruleProblem(rule, [postman])).toBe(problem);
  });

  it("puts the newest first, trimmed; reads as a line; goes to the host as the JSON text of a list", () => {
    const rules = withRule([postman], { field: "title", contains: " 周会 ", category: "meeting" });
    expect(rules.map(ruleLine)).toEqual(["窗口标题包含 周会 → 会议", "程序名包含 Postman → 编码"]);
    expect(withoutRule(rules, 0)).toEqual([postman]);
    expect(JSON.parse(rulesArgument(rules).rules)).toEqual([
      { field: "title", contains: "周会", category: "meeting" },
      { field: "app", contains: "Postman", category: "coding" },
    ]);
  });

  it("shows the host's built-in table, skipping what it cannot read", () => {
    const answer = { rows: [{ category: "coding", field: "app", fragments: ["code", "vim"] }, { category: "browse", field: "title", fragments: ["bilibili", 5] }, { category: "x", fragments: [] }], skipped: ["explorer"] };
    expect(builtinRows(answer)).toEqual([{ label: "编码 · 程序名包含", fragments: "code、vim" }, { label: "检索 · 窗口标题包含", fragments: "bilibili" }]);
    expect(builtinRows(null)).toEqual([]);
  });

  it("files the last seven days again after handing the host the rules", async () => {
    const calls: [string, unknown][] = [];
    const h = { present: true, command: async (name: string, args?: unknown) => (calls.push([name, args]), name === "usage_recategorize" ? 3 : null) } as never;
    expect(await applyToLastWeek(h, [postman], 8 * 86_400_000)).toBe("最近 7 天有 3 段改了归类");
    expect(calls).toEqual([["usage_rules", rulesArgument([postman])], ["usage_recategorize", { since: 86_400_000 }]]);
    const failing = { present: true, command: async () => null } as never;
    expect(await applyToLastWeek(failing, [], 0)).toBe(RULE_TEXTS.failed);
    expect(await applyToLastWeek({ present: false, command: async () => 0 } as never, [], 0)).toBe(RULE_TEXTS.noHost);
    expect(RULE_TEXTS.applied(0)).toBe("最近 7 天没有要改的");
  });
});
