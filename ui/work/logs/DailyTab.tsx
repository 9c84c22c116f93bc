/** 日报: the day list, the chosen day's log with regeneration and export, its done tasks and time axis. */

import { useEffect, useMemo, useRef, useState } from "react";
import { revealField, type TextRange } from "../../components/revealField";
import { parseDateKey } from "../../state/dates";
import { dayText } from "../../state/dayText";
import type { AppState } from "../../state/document";
import type { StoreOps } from "../../state/store";
import { countedSlices } from "../activity";
import { RecordsCard } from "../entries/RecordsCard";
import { useSampledSlices } from "../useUsageSlices";
import { DayTimeAxis } from "./DayTimeAxis";
import { clockLine, dailyExport, dayList, doneTasksOf, freshLogChanges, logDrift } from "./logRules";
import { useExport } from "./useExport";

export function DailyTab({ state, ops, today, open }: { state: AppState; ops: StoreOps; today: string; open?: { key: string; range: TextRange | null } }) {
  const [chosen, setChosen] = useState(open?.key ?? today);
  const editor = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    if (open) revealField(editor.current, open.range);
  }, [open]);
  const [panelOpen, setPanelOpen] = useState(false);
  const exporter = useExport();
  const days = dayList(state, today);
  const day = state.logs[chosen];
  const log = day?.finalSummary ?? "";
  const done = doneTasksOf(state, chosen);
  const fresh = dayText(state, chosen);
  const drift = logDrift(day, fresh);
  // The host's samples of the last seven days, as the chosen day counts them (deleted pieces too, for the records).
  const usage = useSampledSlices();
  const counted = useMemo(
    () => countedSlices(state.slices, chosen, { key: today, slices: usage.slices }, state.logs, true),
    [state.slices, state.logs, chosen, today, usage.slices],
  );
  const axis = useMemo(() => counted.filter((s) => !s.deleted), [counted]);

  const choose = (key: string) => {
    setChosen(key);
    setPanelOpen(false);
  };
  const regenerate = () => {
    ops.generateDaily(chosen);
    setPanelOpen(true);
  };
  const adopt = () => {
    ops.saveLog(chosen, { finalSummary: state.logs[chosen]?.autoSummary ?? "" });
    setPanelOpen(false);
  };

  return (
    <div className="logs-daily">
      <nav className="card logs-days" aria-label="日期" data-testid="logs.days">
        {days.map((d) => (
          <button
            type="button"
            key={d.key}
            className={d.key === chosen ? "logs-day active" : "logs-day"}
            aria-pressed={d.key === chosen}
            onClick={() => choose(d.key)}
            data-testid={`logs.day.${d.key}`}
          >
            <span className={d.logged ? "logs-dot lit" : "logs-dot"} data-testid={d.logged ? "logs.dot.lit" : "logs.dot"} />
            <span className="logs-day-label">{d.label}</span>
            {d.isToday && <span className="logs-today">今天</span>}
          </button>
        ))}
      </nav>

      <div className="logs-main">
        <section className="card logs-day-card" data-testid="logs.dayCard">
          <div className="logs-card-head">
            <div>
              <h2 className="logs-date" data-testid="logs.date">{chosen}</h2>
              <div className="muted" data-testid="logs.clockLine">{clockLine(day)}</div>
            </div>
            <button type="button" className="btn btn-mint" onClick={regenerate} data-testid="logs.regenerate">用数据重新生成</button>
          </div>

          {panelOpen && day?.autoSummary && (
            <div className="logs-version" data-testid="logs.newVersion">
              <div className="logs-version-head">
                <strong>按分类生成的新版本</strong>
                <button type="button" className="btn btn-primary" onClick={adopt}>采用这版</button>
                <button type="button" className="btn btn-quiet" onClick={() => setPanelOpen(false)}>收起</button>
              </div>
              <pre className="logs-version-text">{day.autoSummary}</pre>
            </div>
          )}

          {drift && (
            <div className="logs-drift" role="status" data-testid="logs.drift">
              <span>{drift === "stale" ? "任务有变化，这份日志还是按之前的任务生成的" : "任务有变化，日志是你改过的，新版本可以对照着看"}</span>
              {drift === "stale" ? (
                <button type="button" className="btn btn-mint" onClick={() => ops.saveLog(chosen, freshLogChanges(fresh))} data-testid="logs.takeFresh">换成最新的</button>
              ) : (
                <button type="button" className="btn btn-mint" onClick={regenerate} data-testid="logs.showFresh">看看新版本</button>
              )}
            </div>
          )}

          <textarea
            ref={editor}
            className="logs-editor"
            rows={8}
            value={log}
            placeholder="这天还没写日志，点右上重新生成，或者自己写两句"
            onChange={(e) => ops.saveLog(chosen, { finalSummary: e.target.value })}
            aria-label="日志"
            data-testid="logs.editor"
          />
          <div className="logs-foot">
            <span className="muted" data-testid="logs.doneCount">已完成 {done.length} 项</span>
            {exporter.where && <span className="logs-exported" title={exporter.where} data-testid="logs.exported">已导出：{exporter.where}</span>}
            <button type="button" className="btn btn-ghost" onClick={() => exporter.run(dailyExport(chosen, log))} data-testid="logs.export">导出 Markdown</button>
          </div>
        </section>

        {/* A day of its own for each day shown: an editor left open does not carry over. */}
        <RecordsCard key={chosen} state={state} ops={ops} day={chosen} counted={counted} />

        <div className="logs-below">
          <section className="card" data-testid="logs.done">
            <h3>当天完成</h3>
            {done.length === 0 ? (
              <p className="muted">没有完成记录</p>
            ) : (
              <ul className="logs-done-list">
                {done.map((t) => <li key={t.id}>·{t.title}</li>)}
              </ul>
            )}
          </section>
          <DayTimeAxis
            day={chosen}
            slices={axis}
            onClear={chosen === today ? () => {
              usage.clear(parseDateKey(today).getTime());
              ops.clearSliceEdits(today, parseDateKey(today).getTime());
            } : undefined}
          />
        </div>
      </div>
    </div>
  );
}
