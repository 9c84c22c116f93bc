import { Icon } from "../components/icons";
import { shortcutHint } from "../components/keys";
import type { ClockUnit } from "../components/clock";
import { useClockValue } from "../components/useClock";
import { pulseTrack, useStepped } from "../components/useStepped";
import type { AppState } from "../state/document";
import { headerModel, type HeaderModel } from "./headerModel";

// Each piece of the header that follows the clock asks the clock for its own text: a tick
// re-renders (and repaints) only a text that changed, never the whole header.

type At = (now: number) => HeaderModel;

function Ticking({ className, testId, text, unit }: {
  className: string;
  testId: string;
  text: (now: number) => string;
  unit?: ClockUnit;
}) {
  return <span className={`ticking ${className}`} data-testid={testId}>{useClockValue(text, unit)}</span>;
}

function Countdown({ at }: { at: At }) {
  const text = useClockValue((now) => at(now).countdown.text);
  const overrun = useClockValue((now) => at(now).countdown.overrun);
  return <span className={overrun ? "ticking countdown overrun" : "ticking countdown"} data-testid="header.countdown">{text}</span>;
}

export function Header({ state, onQuickNote, onClockIn, onSearch, undo }: {
  state: AppState;
  onQuickNote: () => void;
  onClockIn: () => void;
  /** Opens the search; without it the header has no search button. */
  onSearch?: () => void;
  /** Takes back the last step (its hint null while there is none); without it the header has no 撤销. */
  undo?: { hint: string | null; undo: () => void };
}) {
  const at: At = (now) => headerModel(state, now);
  // These change with the state (which re-renders the header), or with the date.
  const runningTitle = useClockValue((now) => at(now).running?.title ?? null, "minute");
  const clockedInAt = useClockValue((now) => at(now).clockedInAt, "minute");
  const pulse = useStepped<HTMLSpanElement>(pulseTrack, runningTitle !== null);
  return (
    <header className="header" data-testid="header">
      <Ticking className="header-date serif" testId="header.date" text={(now) => at(now).date} unit="minute" />
      <Ticking className="header-clock" testId="header.clock" text={(now) => at(now).clock} unit="minute" />
      <span className="divider" />
      {runningTitle !== null ? (
        <span className="now-doing" data-testid="header.running">
          <span className="pulse" ref={pulse} />
          <span>正在做</span>
          <span className="title">{runningTitle}</span>
          <Ticking className="elapsed" testId="header.elapsed" text={(now) => at(now).running?.elapsed ?? ""} />
        </span>
      ) : (
        <span className="idle-line" data-testid="header.idle">
          <Icon name="coffee" />
          这会儿没在计时，先歇会儿也行
        </span>
      )}
      <span className="header-right">
        <Countdown at={at} />
        {undo && (
          <button
            type="button"
            className="icon-btn header-undo"
            aria-label="撤销"
            title={undo.hint ?? "还没有可以撤销的操作"}
            disabled={undo.hint === null}
            onClick={undo.undo}
            data-testid="header.undo"
          >
            <Icon name="undo" />
          </button>
        )}
        {onSearch && (
          <button type="button" className="btn btn-ghost header-search" aria-label="搜索" title="搜索任务、日志、便利签…（Ctrl+F）" onClick={onSearch} data-testid="header.search">
            <Icon name="search" /><span className="wide-only">搜索<span className="kbd">{shortcutHint("F")}</span></span>
          </button>
        )}
        <button type="button" className="btn btn-ghost" onClick={onQuickNote} data-testid="header.quickNote">
          <Icon name="pen" />记一笔<span className="kbd">{shortcutHint("K")}</span>
        </button>
        {clockedInAt ? (
          <span className="badge-mint" data-testid="header.clockedIn">已打卡 {clockedInAt}</span>
        ) : (
          <button type="button" className="btn btn-primary" onClick={onClockIn} data-testid="header.clockIn">上班打卡</button>
        )}
      </span>
    </header>
  );
}
