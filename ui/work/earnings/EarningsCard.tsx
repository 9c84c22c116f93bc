/** The earnings ticker: today's pay second by second, the day's progress and four tiles. */

import { Icon } from "../../components/icons";
import { useNow } from "../../components/useClock";
import type { Settings } from "../../state/document";
import { tickerBlank, tickerModel } from "./earnings";
import "./earnings.css";

/** Redraws itself every second while its window is shown, nothing else with it. */
export function EarningsCard({ settings, onOpenSettings }: {
  settings: Settings;
  onOpenSettings: () => void;
}) {
  const m = tickerModel(useNow(), settings);
  if (!m) {
    const blank = tickerBlank(settings);
    return (
      <section className="card earnings earnings-empty" data-testid="earnings.card">
        <div className="earnings-head"><span>今日已赚</span></div>
        {blank === "hours" ? (
          <>
            <p className="muted" data-testid="earnings.badHours">下班时间没有晚于上班时间，这样的一天没法算钱</p>
            <button type="button" className="btn btn-mint" onClick={onOpenSettings} data-testid="earnings.setHours">去改作息</button>
          </>
        ) : (
          <>
            <p className="muted">填一下月薪，这里就会按秒算钱</p>
            <button type="button" className="btn btn-mint" onClick={onOpenSettings} data-testid="earnings.setSalary">去设置月薪</button>
          </>
        )}
      </section>
    );
  }
  return (
    <section className="card earnings" data-testid="earnings.card">
      <div className="earnings-head">
        <span data-testid="earnings.rate">{m.rateLine}</span>
        <button type="button" className="earnings-settings" title="修改薪资与作息" aria-label="修改薪资与作息" onClick={onOpenSettings}>
          <Icon name="settings" size={14} />
        </button>
      </div>
      <div className="earnings-amount serif" data-testid="earnings.amount">
        <span className="currency">¥</span>{m.amount.whole}<span className="cents">.{m.amount.cents}</span>
      </div>
      <div className="earnings-status" data-testid="earnings.status">{m.status}</div>
      <div className="earnings-progress">
        <div className="earnings-progress-line">
          <span>今日进度</span>
          <span data-testid="earnings.progress">{m.progressText}</span>
        </div>
        <div className="earnings-bar">
          <div className="earnings-fill" style={{ width: `${m.barPercent}%` }} />
          <span className="earnings-marker" style={{ left: `calc(${m.markerPercent}% - 6px)` }} data-testid={`earnings.marker.${m.marker}`}>
            <Icon name={m.marker} size={12} />
          </span>
        </div>
      </div>
      <div className="earnings-tiles">
        {m.tiles.map((t) => (
          <div className="earnings-tile" key={t.label} data-testid="earnings.tile">
            <span className="muted">{t.label}</span>
            <strong>{t.value}</strong>
          </div>
        ))}
      </div>
    </section>
  );
}
