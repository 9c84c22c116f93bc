/**
 * 工作台: the day on one screen. It redraws when the document, the minute or today's sampled
 * slices change; only the earnings ticker follows the second, in a component of its own (the
 * focus timer keeps its own second; its run lives on when the view is left). Nothing of it is
 * redrawn while the window is hidden.
 */

import { useMemo, useState } from "react";
import { FocusCard } from "../../companion/focus/FocusCard";
import type { Energy } from "../../companion/focus/mood";
import { MoodCard } from "../../companion/focus/MoodCard";
import { quoteOfDay } from "../../companion/focus/quotes";
import { useClockValue, useToday } from "../../components/useClock";
import { useStore } from "../../components/useStore";
import { dateKey, parseDateKey } from "../../state/dates";
import type { AppState } from "../../state/document";
import { dueSummary } from "../../state/due";
import type { Store } from "../../state/store";
import { WeatherCard } from "../../widgets/weather/WeatherCard";
import { EarningsCard } from "../../work/earnings/EarningsCard";
import { EndOfDayBanner } from "../../work/endOfDay/EndOfDayBanner";
import { WeekStatusCard } from "../../work/stats/WeekStatusCard";
import { TimeAxisCard } from "../../work/TimeAxisCard";
import { useProbeNotice } from "../../work/useIdleDetection";
import { useSampledSlices } from "../../work/useUsageSlices";
import type { SectionKey } from "../sections";
import { DashboardFooter } from "./DashboardFooter";
import { DueStrip } from "./DueStrip";
import { dashboardModel } from "./dashboardRules";
import { SceneCard } from "./SceneCard";
import { TodaySummary } from "./TodaySummary";
import "./dashboard.css";

export interface DashboardProps {
  state: AppState;
  onSelect: (key: SectionKey) => void;
  onEndOfDay: () => void;
}

interface Actions {
  openWeather: () => void;
  openSettings: () => void;
  openPlan: () => void;
  endOfDay: () => void;
  pickMood: (level: Energy) => void;
  editMoodNote: (text: string) => void;
}

/** Handlers made once for the view's life, so the cards they go to can keep their last draw. */
function useActions(store: Store, props: Pick<DashboardProps, "onSelect" | "onEndOfDay">): Actions {
  const [latest] = useState(() => ({ current: props }));
  latest.current = props;
  const [actions] = useState<Actions>(() => ({
    openWeather: () => latest.current.onSelect("weather"),
    openSettings: () => latest.current.onSelect("settings"),
    openPlan: () => latest.current.onSelect("plan"),
    endOfDay: () => latest.current.onEndOfDay(),
    pickMood: (level) => store.ops.saveLog(dateKey(Date.now()), { energy: level }),
    editMoodNote: (text) => store.ops.saveLog(dateKey(Date.now()), { moodNote: text }),
  }));
  return actions;
}

const minuteOf = (now: number) => now - (now % 60_000);

export function Dashboard({ state, onSelect, onEndOfDay }: DashboardProps) {
  const store = useStore();
  const actions = useActions(store, { onSelect, onEndOfDay });
  const today = useToday();
  const minute = useClockValue(minuteOf, "minute");
  const usage = useSampledSlices();
  const probe = useProbeNotice();
  const m = useMemo(() => dashboardModel(state, minute, usage.slices), [state, minute, usage.slices]);
  const quote = useMemo(() => quoteOfDay(parseDateKey(today)), [today]);
  const { settings } = state;

  const banner = useMemo(() => <EndOfDayBanner state={state} now={minute} onStart={actions.endOfDay} />, [state, minute, actions]);
  const due = useMemo(() => dueSummary(state.tasks, minute), [state.tasks, minute]);
  const weather = useMemo(
    () => <WeatherCard city={settings} onOpenWeather={actions.openWeather} onOpenSettings={actions.openSettings} />,
    [settings, actions],
  );
  const settled = useMemo(() => (
    <>
      <SceneCard model={m} quote={quote} theme={settings.theme} petColor={settings.petColor} onEndOfDay={actions.endOfDay} />
      <div className="dashboard-right">
        <TodaySummary model={m} />
        <FocusCard todayCount={m.focus.count} todayMinutes={m.focus.minutes} taskTitle={m.runningTitle} />
        <MoodCard energy={m.energy} moodNote={m.moodNote} onPick={actions.pickMood} onNote={actions.editMoodNote} />
      </div>
    </>
  ), [m, quote, settings.theme, settings.petColor, actions]);
  const below = useMemo(() => (
    <div className="dashboard-bottom">
      <TimeAxisCard slices={m.axis} notice={probe.notice} onInstall={probe.install} />
      <WeekStatusCard chart={m.week} />
    </div>
  ), [m.axis, m.week, probe.notice, probe.install]);

  return (
    <div className="section-body dashboard" data-testid="section.dashboard.body">
      {banner}
      <DueStrip due={due} now={minute} onOpenPlan={actions.openPlan} />
      <div className="dashboard-top">
        <div className="dashboard-left">
          {weather}
          <EarningsCard settings={settings} onOpenSettings={actions.openSettings} />
        </div>
        {settled}
      </div>
      {below}
      <DashboardFooter footer={m.footer} onEndOfDay={actions.endOfDay} />
    </div>
  );
}
