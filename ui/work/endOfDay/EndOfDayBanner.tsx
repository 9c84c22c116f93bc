/**
 * The dashboard's prompt after the end hour. Its dismissal lasts for the day it was given on,
 * also when the user goes to another section and back: a dashboard left open overnight prompts
 * again tomorrow.
 */

import { useState } from "react";
import { Icon } from "../../components/icons";
import { dateKey } from "../../state/dates";
import { localStore } from "../../state/localStore";
import type { AppState } from "../../state/document";
import { readQuietDay, writeQuietDay } from "./endOfDayQuiet";
import { bannerText } from "./endOfDayRules";
import "./endOfDay.css";

export function EndOfDayBanner({ state, now, onStart }: { state: AppState; now: number; onStart: () => void }) {
  const [dismissedOn, setDismissedOn] = useState(() => readQuietDay(localStore()));
  const dismiss = () => {
    const key = dateKey(now);
    writeQuietDay(localStore(), key);
    setDismissedOn(key);
  };
  const text = bannerText(state, now, dismissedOn);
  if (!text) return null;
  return (
    <div className="eod-banner" role="status" data-testid="endOfDay.banner">
      <Icon name="clock" />
      <span className="eod-banner-text">{text}</span>
      <button type="button" className="btn btn-quiet" onClick={dismiss}>今天不再提醒</button>
      <button type="button" className="btn btn-primary" onClick={onStart} data-testid="endOfDay.start">开始收工</button>
    </div>
  );
}
