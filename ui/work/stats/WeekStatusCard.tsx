/** 本周状态: the week's deep, communication and other time per day, stacked, and the done counts. */

import { memo } from "react";
import type { WeekChart } from "./statsRules";
import "./stats.css";

export const WeekStatusCard = memo(function WeekStatusCard({ chart }: { chart: WeekChart }) {
  return (
    <section className="card week-status" data-testid="weekStatus">
      <div className="card-head">
        <h3>本周状态</h3>
        <span className="grow" />
        <span className="hint" data-testid="weekStatus.done">{chart.doneLine}</span>
      </div>
      <div className="week-columns">
        {chart.columns.map((c) => (
          <div key={c.key} className={c.isFuture ? "week-column future" : "week-column"} title={c.hover} data-testid="weekStatus.day">
            <div className="week-track" role="img" aria-label={c.hover}>
              {c.empty ? (
                <span className="week-empty" />
              ) : (
                <>
                  <span className="seg other" style={{ height: c.otherPx }} />
                  <span className="seg comm" style={{ height: c.commPx }} />
                  <span className="seg deep" style={{ height: c.deepPx }} />
                </>
              )}
            </div>
            <span className={c.isToday ? "week-label today" : "week-label"}>{c.label}</span>
            <span className="week-done">{c.done > 0 ? c.done : ""}</span>
          </div>
        ))}
      </div>
      <div className="week-legend">
        <span><span className="dot deep" />深度</span>
        <span><span className="dot comm" />沟通</span>
        <span><span className="dot other" />其他</span>
        <span className="grow" />
        <span data-testid="weekStatus.total" title="深度取自前台程序采样">{chart.total}</span>
        <span data-testid="weekStatus.timed" title="任务计时器和补记的时段">{chart.timed}</span>
      </div>
    </section>
  );
});
