/** The desktop card: today's date, plan and sticky notes at a glance, read-only. */

import { useEffect, useState, type CSSProperties, type MouseEvent } from "react";
import { Icon } from "../components/icons";
import { PetFigure } from "../components/PetFigure";
import { useClockValue, useToday } from "../components/useClock";
import { useAppState } from "../components/useStore";
import { useThemeAttribute } from "../components/useTheme";
import { host } from "../state/host";
import {
  cardDate, cardFooter, cardOpacity, cardTime, planSummary, readTab, tabLabels, TAB_KEY, type CardTab, type PlanSummary,
} from "./cardRules";
import { useCardPosition } from "./deskWindows";
import { displayOrder, stickyLook } from "./noteRules";
import { pressStartsDrag } from "./petRules";
import { StatusMark } from "./StatusMark";
import { localStore } from "./localStore";
import type { Sticky } from "../state/document";
import "./card.css";

function PlanTab({ plan }: { plan: PlanSummary }) {
  if (plan.total === 0) return <div className="card-empty" data-testid="card.plan.empty">今天还没排任务</div>;
  return (
    <div data-testid="card.plan">
      <div className="card-progress-line">
        <b data-testid="card.plan.done">{plan.done}</b>
        <span>/ {plan.total} 完成</span>
        <span className="card-spent">{plan.spent}</span>
      </div>
      <div className="card-progress" data-testid="card.plan.bar" data-percent={plan.percent}><span style={{ width: `${plan.percent}%` }} /></div>
      {plan.groups.map((g) => (
        <div key={g.status} className={`card-group ${g.status}`}>
          <div className="card-group-label">{g.label}</div>
          {g.tasks.map((t) => (
            <div key={t.id} className="card-task"><StatusMark status={t.status} /><span>{t.title}</span></div>
          ))}
        </div>
      ))}
    </div>
  );
}

function StickyTab({ stickies }: { stickies: Sticky[] }) {
  if (stickies.length === 0) return <div className="card-empty">还没有便利签，在「便利签」页写一条</div>;
  return (
    <div className="card-stickies" data-testid="card.stickies">
      {stickies.map((s) => {
        const look = stickyLook(s.color);
        return (
          <div key={s.id} className="card-sticky" style={{ background: look.tint, borderColor: look.edge }} data-testid="card.sticky">
            {s.pinned && <span className="card-pin" title="置顶"><Icon name="sparkle" size={11} /></span>}
            {s.content}
          </div>
        );
      })}
    </div>
  );
}

export function CardView() {
  const state = useAppState();
  const storage = localStore();
  const h = host();
  // The card shows minutes: the shared clock redraws it when the minute or the date changes.
  const today = useToday();
  const date = useClockValue(cardDate, "minute");
  const time = useClockValue((now) => cardTime(now, state.running !== null), "minute");
  const [tab, setTab] = useState<CardTab>(() => readTab(storage));
  useThemeAttribute(state.settings.theme);
  useCardPosition(storage, h.mode === "desktop");
  useEffect(() => document.body.classList.add("widget-page"), []);

  const plan = planSummary(state, today);
  const labels = tabLabels(plan, state.stickies.length);
  const footer = cardFooter(plan);
  const choose = (t: CardTab) => {
    setTab(t);
    try {
      storage?.setItem(TAB_KEY, t);
    } catch {
      /* the choice holds for this run */
    }
  };
  const onMouseDown = (e: MouseEvent) => {
    if (!pressStartsDrag(e.button, e.target as Element)) return;
    e.preventDefault();
    h.dragBegin("card").catch(() => {});
  };
  const close = () => {
    if (h.present) void h.command("hide_card_window");
    else window.close();
  };

  return (
    <div className="desk-card" style={{ "--card-alpha": cardOpacity(state.settings.deskCardOpacity) } as CSSProperties} onMouseDown={onMouseDown} data-testid="card">
      <header className="card-head">
        <span className="card-leaf"><Icon name="leaf" size={15} /></span>
        <div>
          <div className="card-date serif" data-testid="card.date">{date}</div>
          <div className="card-time" data-testid="card.time">{time}</div>
        </div>
        <button type="button" className="card-close" title="关掉卡片" aria-label="关掉卡片" onClick={close} data-testid="card.close">
          <Icon name="close" size={14} />
        </button>
      </header>
      <div className="card-tabs" role="tablist">
        {(["plan", "sticky"] as const).map((t) => (
          <button key={t} type="button" role="tab" aria-selected={tab === t} className={tab === t ? "chosen" : ""} onClick={() => choose(t)} data-testid={`card.tab.${t}`}>
            {labels[t]}
          </button>
        ))}
      </div>
      <div className="card-body">
        {tab === "plan" ? <PlanTab plan={plan} /> : <StickyTab stickies={displayOrder(state.stickies)} />}
      </div>
      <footer className="card-foot" data-testid="card.footer">
        <PetFigure size={40} mood={footer.mood} color={state.settings.petColor} />
        <span data-testid="card.footer.line">{footer.line}</span>
        <span className="card-hint">拖动可换位置</span>
      </footer>
    </div>
  );
}
