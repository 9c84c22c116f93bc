/**
 * 今日小结: the clock-in, today's done, doing and postponed counts, today's sampled deep and
 * communication time and, beside it, the time booked with the task timer.
 */

import { memo } from "react";
import { TIME_SOURCES } from "../../work/stats/timedTime";
import type { DashboardModel } from "./dashboardRules";

export const TodaySummary = memo(function TodaySummary({ model: m }: { model: DashboardModel }) {
  const tiles = [
    { label: "完成", value: m.counts.done, tone: "mint" },
    { label: "进行中", value: m.counts.doing, tone: "sky" },
    { label: "顺延", value: m.counts.postponed, tone: "lemon" },
  ];
  return (
    <section className="card today-summary" data-testid="dashboard.summary">
      <div className="card-head">
        <h3>今日小结</h3>
        <span className="grow" />
        <span className={m.clockInBadge === "未打卡" ? "hint" : "hint clocked"} data-testid="dashboard.summary.clockIn">{m.clockInBadge}</span>
      </div>
      <div className="summary-tiles">
        {tiles.map((t) => (
          <div key={t.label} className={`summary-tile ${t.tone}`} data-testid="dashboard.summary.tile">
            <strong>{t.value}</strong>
            <span>{t.label}</span>
          </div>
        ))}
      </div>
      <p className="summary-time" data-testid="dashboard.summary.time" title={TIME_SOURCES.sampled}>{m.summaryLine}</p>
      <p className="summary-time" data-testid="dashboard.summary.timed" title={TIME_SOURCES.timed}>{m.timedLine}</p>
    </section>
  );
});
