/** The dashboard's centre card: greeting, the day in one line, the quote, the scene and the task at hand. */

import { memo } from "react";
import { Icon } from "../../components/icons";
import { pulseTrack, useStepped } from "../../components/useStepped";
import type { Quote } from "../../companion/focus/quotes";
import type { PetColor, Theme } from "../../state/document";
import { DeskScene } from "./DeskScene";
import type { DashboardModel } from "./dashboardRules";

export interface SceneCardProps {
  model: DashboardModel;
  quote: Quote;
  theme: Theme;
  petColor: PetColor;
  onEndOfDay: () => void;
}

export const SceneCard = memo(function SceneCard({ model: m, quote, theme, petColor, onEndOfDay }: SceneCardProps) {
  const running = m.runningTitle !== null;
  const pulse = useStepped<HTMLSpanElement>(pulseTrack, running);
  return (
    <section className="card scene-card" data-testid="dashboard.scene">
      {/* The pill sits beside the greeting only, so the date line has the card's whole width. */}
      <div className="scene-head">
        <h2 className="scene-greeting" data-testid="dashboard.greeting">{m.greeting}</h2>
        <span className={running ? "timer-pill on" : "timer-pill"} data-testid="dashboard.timerPill">
          <span className={running ? "pill-dot pulse" : "pill-dot"} ref={pulse} />
          {running ? "正在做" : "没在计时"}
        </span>
      </div>
      <p className="scene-date" data-testid="dashboard.dateLine">{m.dateLine}</p>
      <div className="quote-chip" title="每日一句" data-testid="dashboard.quote">
        <Icon name="sparkle" size={13} />
        <span className="quote-text">{quote.text}</span>
        {quote.author && <span className="quote-author">— {quote.author}</span>}
      </div>
      <DeskScene theme={theme} petColor={petColor} weekDone={m.weekDone} doing={m.counts.doing} petLine={m.petLine} progress={m.progress} />
      <div className="scene-foot">
        <Icon name="clock" />
        <span className="scene-at-hand" data-testid="dashboard.atHand">
          {running ? <>手上这件：<strong>{m.runningTitle}</strong></> : "挑一件开工吧，计时会自己记进时间轴"}
        </span>
        <button type="button" className="btn btn-ghost" onClick={onEndOfDay} data-testid="dashboard.clockOut">收工</button>
      </div>
    </section>
  );
});
