/** 统计: the last fourteen days' rhythm, where the time went, the productive hours and the projects. */

import { useMemo } from "react";
import type { AppState } from "../../state/document";
import { useClockValue, useToday } from "../../components/useClock";
import { dateKey } from "../../state/dates";
import { sampledSince, useSampledSlices } from "../useUsageSlices";
import { MoodMonthCard } from "./MoodMonthCard";
import { RangeCard } from "./RangeCard";
import { FORTNIGHT_AREA_PX, HOUR_AXIS, statsModel, type StatsModel } from "./statsRules";
import { TIME_SOURCES } from "./timedTime";
import "./stats.css";

function Tiles({ tiles }: Pick<StatsModel, "tiles">) {
  return (
    <div className="stats-tiles">
      {tiles.map((t) => (
        <div key={t.label} className="card stats-tile" data-testid="stats.tile">
          <span className="muted">{t.label}</span>
          <strong className="serif">{t.value}{t.unit && <small>{t.unit}</small>}</strong>
        </div>
      ))}
    </div>
  );
}

function Fortnight({ bars, scale }: { bars: StatsModel["fortnight"]; scale: StatsModel["fortnightScale"] }) {
  return (
    <section className="card stats-fortnight" data-testid="stats.fortnight">
      <div className="card-head">
        <h3>近 14 天完成量</h3>
        <span className="hint">柱高=完成项，浅色=深度时长</span>
      </div>
      <div className="fortnight-scale">
        <span><span className="dot done" />完成 · 满格 {scale.done}</span>
        <span><span className="dot deep" />深度 · 满格 {scale.deep}</span>
      </div>
      <div className="fortnight-bars" style={{ height: FORTNIGHT_AREA_PX }}>
        {bars.map((b) => (
          <div key={b.key} className="fortnight-day" title={b.hover} role="img" aria-label={b.hover} data-testid="stats.fortnight.day">
            <span className="bar deep" style={{ height: b.deepPx }} />
            <span className="bar done" style={{ height: b.donePx }} />
          </div>
        ))}
      </div>
      <div className="fortnight-labels">
        {bars.map((b) => <span key={b.key}>{b.label}</span>)}
      </div>
      <p className="stats-source" data-testid="stats.fortnight.source">深度取自前台程序采样，只有最近 7 天；更早的按当时存下的算</p>
    </section>
  );
}

function Categories({ rows, splitLine, timedLine }: { rows: StatsModel["categories"]; splitLine: string; timedLine: string }) {
  return (
    <section className="card stats-categories" data-testid="stats.categories">
      <div className="card-head"><h3>时间去向</h3></div>
      {rows.length === 0 ? (
        <p className="empty-line">近 14 天还没有记下时间</p>
      ) : (
        <ul className="rank-rows">
          {rows.map((r) => (
            <li key={r.category} title={`${r.label} · ${r.duration}`} data-testid="stats.category">
              <span className="rank-name">{r.label}</span>
              <span className="rank-bar">
                {/* Idle's pale colour would all but vanish on the track; it takes a neutral of the theme. */}
                <span className={r.category === "idle" ? "idle" : undefined} style={{ width: `${r.width}%`, background: r.category === "idle" ? undefined : r.color }} />
              </span>
              <span className="rank-value">{r.duration}</span>
            </li>
          ))}
        </ul>
      )}
      <p className="stats-split" data-testid="stats.split" title={TIME_SOURCES.sampled}>{splitLine}</p>
      <p className="stats-split" data-testid="stats.timed" title={TIME_SOURCES.timed}>{timedLine}</p>
      <p className="stats-source">{TIME_SOURCES.sampled}；{TIME_SOURCES.timed}</p>
    </section>
  );
}

function Hours({ bars }: { bars: StatsModel["hours"] }) {
  return (
    <section className="card stats-hours" data-testid="stats.hours">
      <div className="card-head"><h3>几点最有产出</h3></div>
      <div className="hour-bars">
        {bars.map((b) => (
          <span key={b.hour} className={`hour-bar ${b.tone}`} style={{ height: b.px }} title={b.hover} role="img" aria-label={b.hover} data-testid="stats.hour" />
        ))}
      </div>
      <div className="hour-axis">
        {HOUR_AXIS.map((h) => (
          <span key={h} style={{ left: `${((h + 0.5) / 24) * 100}%` }}>{h}点</span>
        ))}
      </div>
    </section>
  );
}

function Ranking({ rows }: { rows: StatsModel["ranking"] }) {
  return (
    <section className="card stats-ranking" data-testid="stats.ranking">
      <div className="card-head"><h3>项目耗时排行</h3><span className="grow" /><span className="hint">按任务计时，含正在计时的这段</span></div>
      {rows.length === 0 ? (
        <p className="empty-line">还没有项目</p>
      ) : (
        <ul className="rank-rows two">
          {rows.map((r) => (
            <li key={r.id} title={`${r.name} · ${r.duration}`} data-testid="stats.project">
              <span className="dot" style={{ background: r.color }} />
              <span className="rank-name">{r.name}</span>
              <span className="rank-bar"><span style={{ width: `${r.width}%`, background: r.color }} /></span>
              <span className="rank-value">{r.duration}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

const minuteOf = (now: number) => Math.floor(now / 60_000) * 60_000;

export function StatsView({ state }: { state: AppState }) {
  const today = useToday();
  const usage = useSampledSlices();
  // Redrawn when the document, the sampled slices or the minute changes (the earnings go by the minute).
  const minute = useClockValue(minuteOf, "minute");
  const sampled = useMemo(() => ({ key: today, slices: usage.slices }), [today, usage.slices]);
  const m = useMemo(() => statsModel(state, minute, sampled), [state, minute, sampled]);
  const sampledFrom = dateKey(sampledSince(today));
  return useMemo(() => (
    <div className="section-body stats" data-testid="stats">
      <Tiles tiles={m.tiles} />
      <div className="stats-row">
        <Fortnight bars={m.fortnight} scale={m.fortnightScale} />
        <Categories rows={m.categories} splitLine={m.splitLine} timedLine={m.timedLine} />
      </div>
      <div className="stats-row wide-right">
        <Hours bars={m.hours} />
        <Ranking rows={m.ranking} />
      </div>
      <RangeCard state={state} now={minute} sampled={sampled} sampledFrom={sampledFrom} />
      <MoodMonthCard logs={state.logs} now={minute} />
    </div>
  ), [m, state, minute, sampled, sampledFrom]);
}
