/** 日志: the daily log (日报) and the weekly report (周报), as two tabs. */

import { useState } from "react";
import type { TextRange } from "../../components/revealField";
import { SectionTools } from "../../components/SectionTools";
import { tablist } from "../../components/tablist";
import { useClockValue, useToday } from "../../components/useClock";
import { useAppState, useStore } from "../../components/useStore";
import { DailyTab } from "./DailyTab";
import { WeeklyTab } from "./WeeklyTab";
import "./logs.css";

const TABS = ["daily", "weekly"] as const;
type Tab = (typeof TABS)[number];
const tabId = (t: Tab) => `logs-tab-${t}`;

const minuteOf = (now: number) => now - (now % 60_000);

/** A day's log or a week's report to show at once (one the search found), with the match to select. */
export interface LogsOpen {
  kind: "log" | "week";
  key: string;
  range: TextRange | null;
}

export function LogsView({ open }: { open?: LogsOpen }) {
  const today = useToday();
  const minute = useClockValue(minuteOf);
  const store = useStore();
  const state = useAppState();
  const [tab, setTab] = useState<Tab>(open?.kind === "week" ? "weekly" : "daily");
  const tabs = tablist(TABS, tab, setTab, tabId);
  return (
    <div className="section-body logs" role="tabpanel" aria-labelledby={tabId(tab)} id="logs-panel" data-testid="section.logs.body">
      <SectionTools>
        <div className="logs-tabs" role="tablist" aria-label="日志" onKeyDown={tabs.onKeyDown}>
          {TABS.map((t) => (
            <button
              type="button"
              key={t}
              {...tabs.tab(t)}
              aria-controls="logs-panel"
              className={tab === t ? "logs-tab active" : "logs-tab"}
              onClick={() => setTab(t)}
              data-testid={`logs.tab.${t}`}
            >
              {t === "daily" ? "日报" : "周报"}
            </button>
          ))}
        </div>
      </SectionTools>
      {tab === "daily"
        ? <DailyTab state={state} ops={store.ops} today={today} open={open?.kind === "log" ? open : undefined} />
        : <WeeklyTab state={state} ops={store.ops} now={minute} open={open?.kind === "week" ? open : undefined} />}
    </div>
  );
}
