/** The time-axis card: a row per slice with its span, program, bar and duration, and the legend. */

import { useMemo, useState } from "react";
import { ACTIVITY, LEGEND, axisRows, axisTotal, type AxisSlice } from "./activity";
import { PROBE_TEXTS, type ProbeNotice } from "./idleDetection";
import "./work.css";
import "./timeAxis.css";

export interface TimeAxisCardProps {
  slices: readonly AxisSlice[];
  /** "今日时间轴" unless the caller names the day shown ("{MM-DD} 时间轴"). */
  title?: string;
  /** Offered as "清空" while there are slices; clears at once, without asking. */
  onClear?: () => void;
  /** Shown where the desktop keeps the window in front from programs. */
  notice?: ProbeNotice | null;
  /** Installs the helper the notice offers; answers the text to show. */
  onInstall?: () => Promise<string>;
}

function ProbeNoticeLine({ notice, onInstall }: { notice: ProbeNotice; onInstall?: () => Promise<string> }) {
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  return (
    <div className="time-axis-notice" role="note" data-testid="timeAxis.notice">
      <strong>{notice.text}</strong>
      {notice.offer && <span>{notice.offer}</span>}
      {notice.offer && onInstall && result === null && (
        <button
          type="button"
          className="btn btn-mint small"
          disabled={busy}
          onClick={() => {
            setBusy(true);
            void onInstall().then((text) => {
              setBusy(false);
              setResult(text);
            });
          }}
          data-testid="timeAxis.install"
        >
          {busy ? PROBE_TEXTS.installing : PROBE_TEXTS.install}
        </button>
      )}
      {result !== null && <span className="time-axis-notice-result">{result}</span>}
    </div>
  );
}

export function TimeAxisCard({ slices, title = "今日时间轴", onClear, notice = null, onInstall }: TimeAxisCardProps) {
  const rows = useMemo(() => axisRows(slices), [slices]);
  return (
    <div className="card time-axis" data-testid="timeAxis">
      <div className="card-head">
        <h3>{title}</h3>
        <span className="hint">每 10 秒采样 · 5 分钟聚合</span>
        <span className="grow" />
        <span className="time-axis-total" data-testid="timeAxis.total">{axisTotal(slices)}</span>
        {onClear && slices.length > 0 && (
          <button type="button" className="btn btn-quiet small" title="清空今天采集到的时间轴" onClick={onClear} data-testid="timeAxis.clear">清空</button>
        )}
      </div>
      {notice && <ProbeNoticeLine notice={notice} onInstall={onInstall} />}
      {rows.length === 0 ? (
        notice ? null : (
        <div className="time-axis-empty" data-testid="timeAxis.empty">
          <strong>今天还没有采集到活动</strong>
          <span>用别的软件干一会儿活，回到这里就会自动记上</span>
        </div>
        )
      ) : (
        <ol className="time-axis-rows">
          {rows.map((r) => (
            <li key={r.id} title={r.hover} data-testid="timeAxis.row">
              <span className="span">{r.span}</span>
              <span className="app" style={{ color: r.color }}>{r.app}</span>
              <span className="bar"><span style={{ width: `${r.width}%`, background: r.color }} /></span>
              <span className="duration">{r.duration}</span>
            </li>
          ))}
        </ol>
      )}
      <div className="time-axis-legend">
        {LEGEND.map((c) => (
          <span key={c}><span className="dot" style={{ background: ACTIVITY[c].color }} />{ACTIVITY[c].label}</span>
        ))}
      </div>
    </div>
  );
}
