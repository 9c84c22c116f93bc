/** The seven-day view (section "weather"): the current weather and one row per forecast day. */

import { Icon } from "../../components/icons";
import { FloatingIcon } from "./FloatingIcon";
import { SectionTools } from "../../components/SectionTools";
import type { WeatherDay, WeatherRecord } from "../../state/weatherRecord";
import { adviceLine, codeEmoji, codeIcon, codeText } from "./weatherCodes";
import { dayDate, dayLabel, rangeLine, tempBars, type TempBar } from "./weatherDisplay";
import type { WeatherSourceDeps } from "./weatherSource";
import { useWeather, type WeatherCity } from "./useWeather";
import "./weather.css";

export interface WeatherViewProps {
  city: WeatherCity;
  onOpenSettings: () => void;
  onOpenDashboard: () => void;
  deps?: WeatherSourceDeps;
}

function CurrentWeather({ record }: { record: WeatherRecord }) {
  const first = record.days[0];
  return (
    <div className="card wx-current" data-testid="weather.current">
      <FloatingIcon className="wx-emoji wx-big">{codeEmoji(record.code)}</FloatingIcon>
      <div className="wx-current-main">
        <div className="wx-current-line">
          <span className="wx-temp" data-testid="weather.temp">{record.temp}°</span>
          <span className="wx-code">{codeText(record.code)}</span>
          <span className="muted">{rangeLine(record)}</span>
        </div>
        <div className="wx-facts">
          <span>湿度 {record.humidity}%</span>
          <span>风速 {record.wind} km/h</span>
          {first?.sunrise && <span>{first.sunrise} 日出 · {first.sunset ?? "—"} 日落</span>}
        </div>
        <div className="wx-advice" data-testid="weather.advice">{adviceLine(record)}</div>
      </div>
    </div>
  );
}

function DayRow({ day, index, bar }: { day: WeatherDay; index: number; bar: TempBar }) {
  return (
    <li className={index === 0 ? "wx-row wx-row-today" : "wx-row"} data-testid="weather.day">
      <span className="wx-row-label">
        <strong>{dayLabel(day.date, index, "view")}</strong>
        <span className="muted">{dayDate(day.date)}</span>
      </span>
      <span className="wx-row-code"><Icon name={codeIcon(day.code)} />{codeText(day.code)}</span>
      <span className="wx-row-low">{day.low}°</span>
      <span className="wx-track" aria-hidden="true">
        <span className="wx-bar" style={{ left: `${bar.left}%`, width: `${bar.width}%`, background: `linear-gradient(90deg, var(--mint), ${bar.color})` }} />
      </span>
      <span className="wx-row-high">{day.high}°</span>
      <span className="wx-row-pop muted">{day.pop !== undefined ? `降水 ${day.pop}%` : ""}</span>
      <span className="wx-row-wind muted">{day.wind} km/h</span>
    </li>
  );
}

export function WeatherView({ city, onOpenSettings, onOpenDashboard, deps }: WeatherViewProps) {
  const { record, status, refresh } = useWeather(city, deps);
  const failed = status === "error";
  const bars = record ? tempBars(record.days) : [];
  return (
    <div className="section-body wx-view" data-testid="weather.view">
      <SectionTools>
        <button type="button" className="btn btn-ghost" disabled={status === "loading"} onClick={refresh} data-testid="weather.refresh">
          <Icon name="refresh" />{status === "loading" ? "获取中…" : "刷新"}
        </button>
        <button type="button" className="btn btn-ghost" onClick={onOpenSettings}>换城市</button>
        <button type="button" className="btn btn-quiet" onClick={onOpenDashboard}>回工作台</button>
      </SectionTools>
      {record ? (
        <>
          <CurrentWeather record={record} />
          <div className="card">
            <div className="wx-days-head">
              <h2>未来七天</h2>
              <span className="muted">温度条越靠右越热</span>
              {failed && <span className="wx-note" data-testid="weather.cacheNote">网络异常，显示的是上次缓存</span>}
            </div>
            <ol className="wx-rows">
              {record.days.map((d, i) => <DayRow key={`${i}-${d.date}`} day={d} index={i} bar={bars[i]} />)}
            </ol>
          </div>
        </>
      ) : (
        <div className="card wx-empty" data-testid="weather.empty">
          <Icon name="cloud" size={32} />
          <span>{failed ? "天气没连上，点刷新再试一次" : "正在看看外面什么样…"}</span>
        </div>
      )}
    </div>
  );
}
