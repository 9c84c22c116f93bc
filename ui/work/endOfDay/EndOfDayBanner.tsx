/** The dashboard's prompt after the end hour. Its dismissal lasts while the dashboard is shown. */

import { useState } from "react";
import { Icon } from "../../components/icons";
import type { AppState } from "../../state/document";
import { bannerText } from "./endOfDayRules";
import "./endOfDay.css";

export function EndOfDayBanner({ state, now, onStart }: { state: AppState; now: number; onStart: () => void }) {
  const [dismissed, setDismissed] = useState(false);
  const text = bannerText(state, now, dismissed);
  if (!text) return null;
  return (
    <div className="eod-banner" role="status" data-testid="endOfDay.banner">
      <Icon name="clock" />
      <span className="eod-banner-text">{text}</span>
      <button type="button" className="btn btn-quiet" onClick={() => setDismissed(true)}>今天不再提醒</button>
      <button type="button" className="btn btn-primary" onClick={onStart} data-testid="endOfDay.start">开始收工</button>
    </div>
  );
}
