/** The line under the dashboard: today's time split, the clock-in and 收工 · 生成今日日志. */

import { memo } from "react";
import { InSlot } from "../../components/SectionTools";
import type { DashboardModel } from "./dashboardRules";

export const DASHBOARD_FOOTER_ID = "dashboard-footer";

export const DashboardFooter = memo(function DashboardFooter({ footer, onEndOfDay }: { footer: DashboardModel["footer"]; onEndOfDay: () => void }) {
  return (
    <InSlot id={DASHBOARD_FOOTER_ID}>
      <div className="dashboard-footer">
        <span data-testid="dashboard.footer.time">{footer.time}</span>
        <span className="footer-sep" />
        <span data-testid="dashboard.footer.clockIn">{footer.clockIn}</span>
        <span className="grow" />
        <button type="button" className="btn btn-primary small" onClick={onEndOfDay} data-testid="dashboard.footer.endOfDay">收工 · 生成今日日志</button>
      </div>
    </InSlot>
  );
});
