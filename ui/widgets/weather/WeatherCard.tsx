/** The dashboard's weather card: today at a glance; the whole card opens the seven-day view. */

import type { MouseEvent } from "react";
import { Icon } from "../../components/icons";
import { FloatingIcon } from "./FloatingIcon";
import { adviceLine, codeEmoji, codeIcon, codeText } from "./weatherCodes";
import { dayLabel, rangeLine } from "./weatherDisplay";
import type { WeatherSourceDeps } from "./weatherSource";
import { useWeather, type WeatherCity } from "./useWeather";
import "./weather.css";

export interface WeatherCardProps {
  city: WeatherCity;
  onOpenWeather: () => void;
  onOpenSettings: () => void;
  /** Replaces the live service and cache (tests, previews). */
  deps?: WeatherSourceDeps;
}

/** Runs a control inside the card without also opening the seven-day view. */
const inside = (action: () => void) => (e: MouseEvent) => {
  e.stopPropagation();
  action();
};

export function WeatherCard({ city, onOpenWeather, onOpenSettings, deps }: WeatherCardProps) {
  const { record, status, refresh } = useWeather(city, deps);
  const failed = status === "error";
  return (
    <div className="card wx-card" title="点开看未来七天" onClick={onOpenWeather} data-testid="weather.card">
      <div className="wx-card-head">
        <strong>今日天气</strong>
        <span className="muted wx-city" data-testid="weather.city">{city.cityName}</span>
        <button type="button" className="wx-refresh" title="刷新天气" aria-label="刷新天气" disabled={status === "loading"} onClick={inside(refresh)} data-testid="weather.refresh">
          {status === "loading" ? "获取中…" : <Icon name="refresh" size={14} />}
        </button>
      </div>
      {record ? (
        <>
          <div>
            <div className="wx-now">
              <FloatingIcon className="wx-emoji">{codeEmoji(record.code)}</FloatingIcon>
              <span className="wx-temp" data-testid="weather.temp">{record.temp}°</span>
              <span className="wx-code">{codeText(record.code)}</span>
            </div>
            <div className="muted wx-range">{rangeLine(record)}</div>
          </div>
          <div className="wx-advice" data-testid="weather.advice">{adviceLine(record)}</div>
          <div className="wx-tiles">
            {record.days.slice(0, 3).map((d, i) => (
              <div className="wx-tile" key={`${i}-${d.date}`}>
                <div className="muted">{dayLabel(d.date, i, "card")}</div>
                <Icon name={codeIcon(d.code)} size={18} />
                <div>{d.high}°/{d.low}°</div>
              </div>
            ))}
          </div>
          <div className="wx-card-foot">
            <span><Icon name="drop" size={12} />{record.humidity}%</span>
            <span><Icon name="wind" size={12} />{record.wind} km/h</span>
            <span className="wx-links">
              <button type="button" className="wx-link" onClick={inside(onOpenSettings)}>换城市</button>
              <button type="button" className="wx-link" onClick={inside(onOpenWeather)}>七天预报</button>
            </span>
          </div>
          {failed && <div className="wx-note" data-testid="weather.cacheNote">· 现在显示的是上次缓存</div>}
        </>
      ) : (
        <div className="wx-empty" data-testid="weather.empty">
          <Icon name="cloud" size={28} />
          <span>{failed ? "天气没连上，点右上角再试一次" : "正在看看外面什么样…"}</span>
        </div>
      )}
    </div>
  );
}
