/** 程序归类: the user's rules for filing programs in front of the built-in table, which is shown too. */

import { useEffect, useState } from "react";
import type { ActivityRule } from "../../state/document";
import { host } from "../../state/host";
import { ACTIVITY } from "../../work/activity";
import {
  RULE_CATEGORIES, RULE_FIELDS, applyToLastWeek, builtinRows, ruleLine, ruleProblem, withRule, withoutRule, type BuiltinRow,
} from "../../work/rules/activityRules";
import { SettingsCard } from "./parts";

const EMPTY: ActivityRule = { field: "app", contains: "", category: "coding" };

/** The built-in table, asked of the host once. */
function useBuiltinRows(): BuiltinRow[] {
  const [rows, setRows] = useState<BuiltinRow[]>([]);
  useEffect(() => {
    const h = host();
    if (!h.present) return;
    let alive = true;
    void h.command("usage_rule_defaults", {}, "usage").then((answer) => alive && setRows(builtinRows(answer)));
    return () => {
      alive = false;
    };
  }, []);
  return rows;
}

export function RulesSection({ rules, update }: { rules: ActivityRule[]; update: (rules: ActivityRule[]) => void }) {
  const [draft, setDraft] = useState<ActivityRule>(EMPTY);
  const [problem, setProblem] = useState<string | null>(null);
  const [applied, setApplied] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const builtin = useBuiltinRows();
  const add = () => {
    const p = ruleProblem(draft, rules);
    setProblem(p);
    if (p) return;
    update(withRule(rules, draft));
    setDraft({ ...draft, contains: "" });
  };
  const apply = () => {
    setBusy(true);
    void applyToLastWeek(host(), rules, Date.now()).then((line) => {
      setBusy(false);
      setApplied(line);
    });
  };
  return (
    <SettingsCard title="程序归类" id="rules">
      <p className="set-note">哪个程序算编码、沟通还是检索，先看你的规则，再看内置的。新加的排在前面，从上往下先对上的算；新采集的马上按新规则记。</p>
      <div className="set-row set-rule-add">
        <select value={draft.field} onChange={(e) => setDraft({ ...draft, field: e.target.value as ActivityRule["field"] })} aria-label="看哪里" data-testid="settings.rule.field">
          {RULE_FIELDS.map((f) => <option key={f.value} value={f.value}>{f.label}</option>)}
        </select>
        <input
          type="text"
          value={draft.contains}
          placeholder="比如 postman"
          aria-label="包含的字"
          onChange={(e) => setDraft({ ...draft, contains: e.target.value })}
          onKeyDown={(e) => e.key === "Enter" && add()}
          data-testid="settings.rule.text"
        />
        <span className="set-label">算作</span>
        <select value={draft.category} onChange={(e) => setDraft({ ...draft, category: e.target.value as ActivityRule["category"] })} aria-label="算作" data-testid="settings.rule.category">
          {RULE_CATEGORIES.map((c) => <option key={c} value={c}>{ACTIVITY[c].label}</option>)}
        </select>
        <button type="button" className="btn btn-mint" onClick={add} data-testid="settings.rule.add">加规则</button>
      </div>
      {problem && <p className="set-refused" role="alert">{problem}</p>}
      {rules.length > 0 && (
        <ol className="set-rules" data-testid="settings.rules">
          {rules.map((r, i) => (
            <li key={`${r.field}:${r.contains}`} data-testid="settings.rule">
              <span className="dot" style={{ background: ACTIVITY[r.category].color }} />
              <span className="set-rule-line">{ruleLine(r)}</span>
              <button type="button" className="btn btn-quiet" onClick={() => update(withoutRule(rules, i))} aria-label={`删掉：${ruleLine(r)}`}>删掉</button>
            </li>
          ))}
        </ol>
      )}
      <div className="set-actions">
        <button type="button" className="btn btn-ghost" disabled={busy} onClick={apply} data-testid="settings.rules.apply">最近 7 天也按现在的规则重新归类</button>
        {applied && <span className="set-result" data-testid="settings.rules.applied">{applied}</span>}
      </div>
      {builtin.length > 0 && (
        <details className="set-builtin" data-testid="settings.rules.builtin">
          <summary>内置规则（你的规则没对上时用）</summary>
          <dl>
            {builtin.map((r) => (
              <div key={r.label}>
                <dt>{r.label}</dt>
                <dd>{r.fragments}</dd>
              </div>
            ))}
          </dl>
          <p className="set-note">都对不上的算「其他」。</p>
        </details>
      )}
    </SettingsCard>
  );
}
