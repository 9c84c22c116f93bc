/** 周报: one week's report, generated from the facts or written by hand, and the last five weeks. */

import { useEffect, useRef, useState } from "react";
import { revealField, type TextRange } from "../../components/revealField";
import { dateKey, parseDateKey, weekStart } from "../../state/dates";
import type { AppState } from "../../state/document";
import type { StoreOps } from "../../state/store";
import { useSampledSlices } from "../useUsageSlices";
import { chosenWeekText, recentWeeks, weeklyExport, weeklyReport } from "./logRules";
import { useExport } from "./useExport";

export function WeeklyTab({ state, ops, now, open }: { state: AppState; ops: StoreOps; now: number; open?: { key: string; range: TextRange | null } }) {
  const thisWeek = dateKey(weekStart(now));
  // The week being edited: its key names the heading, the export and where edits are saved.
  const [week, setWeek] = useState(open?.key ?? thisWeek);
  const [text, setText] = useState(() => state.weeklyLogs[open?.key ?? thisWeek] ?? "");
  const editor = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    if (open) revealField(editor.current, open.range);
  }, [open]);
  const exporter = useExport();
  // The report's facts count the sampled time of the days the host still holds too.
  const today = dateKey(now);
  const usage = useSampledSlices();
  const todayUsage = { key: today, slices: usage.slices };

  const edit = (value: string) => {
    setText(value);
    ops.saveWeeklyLog(week, value);
  };
  const generate = () => edit(weeklyReport(state, parseDateKey(week), todayUsage));
  const choose = (key: string) => {
    setWeek(key);
    setText(chosenWeekText(state, key, todayUsage));
  };

  return (
    <div className="logs-weekly">
      <section className="card logs-week-card" data-testid="logs.weekCard">
        <div className="logs-card-head">
          <h2 className="logs-date" data-testid="logs.weekHeading">{week} 起这一周</h2>
          <div className="logs-actions">
            <button type="button" className="btn btn-primary" onClick={generate} data-testid="logs.generateWeek">生成本周周报</button>
            <button type="button" className="btn btn-ghost" onClick={() => exporter.run(weeklyExport(week, text))} data-testid="logs.exportWeek">⬇ 导出</button>
          </div>
        </div>
        <textarea
          ref={editor}
          className="logs-editor"
          rows={12}
          value={text}
          placeholder="点右上「生成本周周报」，会按本周事实拼一份"
          onChange={(e) => edit(e.target.value)}
          aria-label="周报"
          data-testid="logs.weekEditor"
        />
        {exporter.where && <div className="logs-foot"><span className="logs-exported" title={exporter.where} data-testid="logs.exported">已导出：{exporter.where}</span></div>}
      </section>

      <aside className="card logs-weeks" data-testid="logs.weeks">
        <h3>最近几周</h3>
        {recentWeeks(state, now).map((w) => (
          <button
            type="button"
            key={w.key}
            className={w.key === week ? "logs-day active" : "logs-day"}
            aria-pressed={w.key === week}
            onClick={() => choose(w.key)}
            data-testid={`logs.week.${w.key}`}
          >
            <span className={w.stored ? "logs-dot lit" : "logs-dot"} />
            <span className="logs-day-label">{w.key}</span>
          </button>
        ))}
        <p className="muted logs-note">周报只写这周的任务、完成数和深度、沟通时长这些事实，不编内容。</p>
      </aside>
    </div>
  );
}
