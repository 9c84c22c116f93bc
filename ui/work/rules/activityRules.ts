/**
 * The user's rules for filing programs (程序归类). The host applies them to every sample it takes
 * (`usage_rules`, handed over as the idle setting is) and, on request, files the slices of the
 * last seven days again (`usage_recategorize`); the built-in table it falls back on comes from
 * `usage_rule_defaults`. These are the words, checks and calls around them.
 */

import type { ActivityRule } from "../../state/document";
import type { Host } from "../../state/host";
import { ACTIVITY } from "../activity";

export const RULE_FIELDS: readonly { value: ActivityRule["field"]; label: string }[] = [
  { value: "app", label: "程序名包含" },
  { value: "title", label: "窗口标题包含" },
];

export const RULE_CATEGORIES: readonly ActivityRule["category"][] = ["coding", "design", "doc", "chat", "meeting", "browse", "other"];

/** The longest text a rule can look for: a window title is cut at 60 characters. */
export const MAX_RULE_TEXT = 60;

export const RULE_TEXTS = {
  empty: "写上要包含的字",
  tooLong: `最多 ${MAX_RULE_TEXT} 个字：窗口标题只记前 60 个字`,
  duplicate: "已经有这条规则了",
  applied: (n: number) => (n > 0 ? `最近 7 天有 ${n} 段改了归类` : "最近 7 天没有要改的"),
  noHost: "要在桌面程序里才能重新归类",
  failed: "没能重新归类，稍后再试",
} as const;

export const fieldLabel = (field: ActivityRule["field"]): string => RULE_FIELDS.find((f) => f.value === field)?.label ?? field;

/** "程序名包含 postman → 编码" */
export const ruleLine = (r: ActivityRule): string => `${fieldLabel(r.field)} ${r.contains} → ${ACTIVITY[r.category].label}`;

/** Why a rule cannot be added to `rules`, or null. Texts are compared as the host does: trimmed, in lower case. */
export function ruleProblem(rule: ActivityRule, rules: readonly ActivityRule[]): string | null {
  const text = rule.contains.trim();
  if (text === "") return RULE_TEXTS.empty;
  if ([...text].length > MAX_RULE_TEXT) return RULE_TEXTS.tooLong;
  const lower = text.toLowerCase();
  if (rules.some((r) => r.field === rule.field && r.contains.trim().toLowerCase() === lower)) return RULE_TEXTS.duplicate;
  return null;
}

/** The rules with a new one in front: the newest rule is tested first. */
export const withRule = (rules: readonly ActivityRule[], rule: ActivityRule): ActivityRule[] => [{ ...rule, contains: rule.contains.trim() }, ...rules];

export const withoutRule = (rules: readonly ActivityRule[], index: number): ActivityRule[] => rules.filter((_, i) => i !== index);

/** What `usage_rules` gets: the JSON text of the rules. */
export const rulesArgument = (rules: readonly ActivityRule[]): { rules: string } => ({
  rules: JSON.stringify(rules.map((r) => ({ field: r.field, contains: r.contains, category: r.category }))),
});

/** A row of the built-in table as the settings show it: "编码 · 程序名包含" and its texts. */
export interface BuiltinRow {
  label: string;
  fragments: string;
}

/** The answer of `usage_rule_defaults` as rows; none for anything else. */
export function builtinRows(answer: unknown): BuiltinRow[] {
  const rows = (answer as { rows?: unknown } | null)?.rows;
  if (!Array.isArray(rows)) return [];
  return rows.flatMap((r) => {
    const row = r as { category?: unknown; field?: unknown; fragments?: unknown };
    if (typeof row.category !== "string" || !(row.category in ACTIVITY) || !Array.isArray(row.fragments)) return [];
    const field = row.field === "title" ? "title" : "app";
    return [{ label: `${ACTIVITY[row.category as keyof typeof ACTIVITY].label} · ${fieldLabel(field)}`, fragments: row.fragments.filter((f) => typeof f === "string").join("、") }];
  });
}

type RuleHost = Pick<Host, "present" | "command">;

/** Hands the rules to the host, which files every sample by them from now on (a failure is logged). */
export async function sendRules(h: RuleHost, rules: readonly ActivityRule[]): Promise<void> {
  if (h.present) await h.command("usage_rules", rulesArgument(rules), "usage");
}

/** Files the slices of the last seven days again by `rules`; answers the line to show. */
export async function applyToLastWeek(h: RuleHost, rules: readonly ActivityRule[], now: number): Promise<string> {
  if (!h.present) return RULE_TEXTS.noHost;
  // The rules first: the command thread runs them in order, so the second call sees them.
  await sendRules(h, rules);
  const changed = await h.command<number>("usage_recategorize", { since: now - 7 * 86_400_000 }, "usage");
  return typeof changed === "number" ? RULE_TEXTS.applied(changed) : RULE_TEXTS.failed;
}
