import { Icon } from "../components/icons";
import type { AppState } from "../state/document";
import { headerModel } from "./headerModel";

export function Header({ state, now, onQuickNote, onClockIn }: {
  state: AppState;
  now: number;
  onQuickNote: () => void;
  onClockIn: () => void;
}) {
  const m = headerModel(state, now);
  return (
    <header className="header" data-testid="header">
      <span className="header-date serif" data-testid="header.date">{m.date}</span>
      <span className="header-clock" data-testid="header.clock">{m.clock}</span>
      <span className="divider" />
      {m.running ? (
        <span className="now-doing" data-testid="header.running">
          <span className="pulse" />
          <span>正在做</span>
          <span className="title">{m.running.title}</span>
          <span className="elapsed">{m.running.elapsed}</span>
        </span>
      ) : (
        <span className="idle-line" data-testid="header.idle">
          <Icon name="coffee" />
          这会儿没在计时，先歇会儿也行
        </span>
      )}
      <span className="header-right">
        <span className={m.countdown.overrun ? "countdown overrun" : "countdown"} data-testid="header.countdown">
          {m.countdown.text}
        </span>
        <button type="button" className="btn btn-ghost" onClick={onQuickNote} data-testid="header.quickNote">
          <Icon name="pen" />记一笔<span className="kbd">⌘K</span>
        </button>
        {m.clockedInAt ? (
          <span className="badge-mint" data-testid="header.clockedIn">已打卡 {m.clockedInAt}</span>
        ) : (
          <button type="button" className="btn btn-primary" onClick={onClockIn} data-testid="header.clockIn">上班打卡</button>
        )}
      </span>
    </header>
  );
}
