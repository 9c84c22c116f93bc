/** 日志: the daily log (日报) and the weekly report (周报), as two tabs. */

import { useState } from "react";
import { SectionTools } from "../../components/SectionTools";
import { useClockValue, useToday } from "../../components/useClock";
import { useAppState, useStore } from "../../components/useStore";
import { DailyTab } from "./DailyTab";
import { WeeklyTab } from "./WeeklyTab";
import "./logs.css";

type Tab = "daily" | "weekly";

const minuteOf = (now: number) => now - (now % 60_000);

export function LogsView() {
  const today = useToday();
  const minute = useClockValue(minuteOf, "minute");
  const store = useStore();
  const state = useAppState();
  const [tab, setTab] = useState<Tab>("daily");
  return (
    <div className="section-body logs" data-testid="section.logs.body">
      <SectionTools>
        <div className="logs-tabs" role="tablist" aria-label="日志">
          {(["daily", "weekly"] as const).map((t) => (
            <button
              type="button"
              role="tab"
              key={t}
              aria-selected={tab === t}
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
        ? <DailyTab state={state} ops={store.ops} today={today} />
        : <WeeklyTab state={state} ops={store.ops} now={minute} />}
    </div>
  );
}
