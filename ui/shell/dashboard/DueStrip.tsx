/** The dashboard's line of deadlines: what is overdue and what is due today, with the way to the plan. */

import { memo } from "react";
import { Icon } from "../../components/icons";
import type { DueSummary } from "../../state/due";
import { dueStripModel } from "./dashboardRules";

export const DueStrip = memo(function DueStrip({ due, now, onOpenPlan }: { due: DueSummary; now: number; onOpenPlan: () => void }) {
  const m = dueStripModel(due, now);
  if (!m) return null;
  return (
    <div className={m.overdue ? "due-strip overdue" : "due-strip"} role="status" data-testid="dashboard.due">
      <Icon name="bell" />
      <strong className="due-strip-count">{m.count}</strong>
      <span className="due-strip-items">
        {m.items.map((item) => (
          <span key={item.id} className={item.overdue ? "due-strip-item overdue" : "due-strip-item"}>
            {item.title}
            {item.time && <em>{item.time}</em>}
          </span>
        ))}
        {m.more > 0 && <span className="muted">等 {m.more} 件</span>}
      </span>
      <button type="button" className="btn btn-ghost" onClick={onOpenPlan} data-testid="dashboard.due.open">去计划看看</button>
    </div>
  );
});
