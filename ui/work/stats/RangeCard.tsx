/** 按时间段看: one range's totals per project and per category, against the range before. */

import { useMemo, useState } from "react";
import { ChipChoices } from "../../components/ChipChoices";
import { addDays, dateKey } from "../../state/dates";
import type { AppState } from "../../state/document";
import type { TodayUsage } from "../activity";
import { calendarIcs, tasksCsv, timeEntriesCsv } from "../export/exportFiles";
import { useExport } from "../logs/useExport";
import { RANGE_KINDS, customRange, rangeReport, type DayRange, type RangeKind, type RangeRow } from "./rangeReport";

const RANGE_CHIPS = RANGE_KINDS.map((k) => ({ key: k.kind, label: k.label }));

function Rows({ title, rows, empty, testId }: { title: string; rows: RangeRow[]; empty: string; testId: string }) {
  return (
    <div className="range-part" data-testid={testId}>
      <h4>{title}</h4>
      {rows.length === 0 ? (
        <p className="empty-line">{empty}</p>
      ) : (
        <ul className="rank-rows">
          {rows.map((r) => (
            <li key={r.id} title={`${r.label} · ${r.duration}（${r.delta}）`} data-testid={`${testId}.row`}>
              <span className="dot" style={{ background: r.color }} />
              <span className="rank-name">{r.label}</span>
              <span className="rank-bar"><span className={r.id === "idle" ? "idle" : undefined} style={{ width: `${r.width}%`, background: r.id === "idle" ? undefined : r.color }} /></span>
              <span className="rank-value">{r.duration}</span>
              <span className={`range-delta ${r.trend}`}>{r.delta}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function RangeCard({ state, now, sampled, sampledFrom }: { state: AppState; now: number; sampled: TodayUsage; sampledFrom: string }) {
  const [kind, setKind] = useState<RangeKind>("thisWeek");
  const [custom, setCustom] = useState<DayRange>(() => ({ from: dateKey(addDays(now, -13)), to: dateKey(now) }));
  const r = useMemo(() => rangeReport(state, kind, custom, now, sampled, sampledFrom), [state, kind, custom, now, sampled, sampledFrom]);
  const exporter = useExport();
  return (
    <section className="card stats-range work" data-testid="stats.range">
      <div className="card-head">
        <h3>按时间段看</h3>
        <ChipChoices choices={RANGE_CHIPS} chosen={kind} onChoose={setKind} label="时间段" testId="stats.range" />
        {kind === "custom" && (
          <span className="range-dates">
            <input type="date" value={custom.from} aria-label="从" onChange={(e) => e.target.value && setCustom(customRange(e.target.value, custom.to))} data-testid="stats.range.from" />
            <span>至</span>
            <input type="date" value={custom.to} aria-label="到" onChange={(e) => e.target.value && setCustom(customRange(custom.from, e.target.value))} data-testid="stats.range.to" />
          </span>
        )}
        <span className="grow" />
        <span className="range-label" data-testid="stats.range.label">{r.label}</span>
        <span className="hint" data-testid="stats.range.against">{r.against}</span>
      </div>
      <div className="range-tiles">
        {r.tiles.map((t) => (
          <div key={t.label} className="range-tile" data-testid="stats.range.tile">
            <span className="muted">{t.label}</span>
            <strong className="serif">{t.value}</strong>
            <span className={`range-delta ${t.trend}`}>{t.delta}</span>
          </div>
        ))}
      </div>
      <div className="range-parts">
        <Rows title="项目" rows={r.projects} empty="这段时间没有计时，也没有归到项目的时间" testId="stats.range.projects" />
        <Rows title="类别" rows={r.categories} empty="这段时间没有采集到活动" testId="stats.range.categories" />
      </div>
      {r.note && <p className="stats-split" data-testid="stats.range.note">{r.note}</p>}
      <div className="range-export" role="group" aria-label="导出给别的软件">
        <span className="muted">导出给表格和日历软件</span>
        <button type="button" className="btn btn-ghost" onClick={() => exporter.run(timeEntriesCsv(state, r.range, sampled))} data-testid="stats.export.entries">时间记录 CSV</button>
        <button type="button" className="btn btn-ghost" onClick={() => exporter.run(tasksCsv(state, r.range))} data-testid="stats.export.tasks">任务 CSV</button>
        <button type="button" className="btn btn-ghost" title="计划的任务、重复任务和节假日，可导入日历软件" onClick={() => exporter.run(calendarIcs(state, Date.now()))} data-testid="stats.export.calendar">日历 .ics</button>
        {exporter.where && <span className="range-exported" title={exporter.where} data-testid="stats.exported">已导出：{exporter.where}</span>}
      </div>
    </section>
  );
}
