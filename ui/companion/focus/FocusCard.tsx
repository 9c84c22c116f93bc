/**
 * 专注一下: the focus timer card. It keeps its run while it is shown (leaving the dashboard
 * abandons it) and redraws itself each second while running, so nothing else redraws with it.
 * While the window is hidden it only watches for the end of the run.
 */

import { memo, useEffect, useState } from "react";
import { Icon } from "../../components/icons";
import { usePageVisible } from "../../components/usePageVisible";
import { FOCUS_LENGTHS, INITIAL_FOCUS, RING_RADIUS, focusDisplay, focusFooter, pause, pickLength, start, tick, type FinishedRun, type FocusState } from "./focusTimer";
import "./focus.css";

export interface FocusCardProps {
  todayCount: number;
  todayMinutes: number;
  /** The title of the task the task timer runs on, or null. */
  taskTitle: string | null;
  onFinish: (run: FinishedRun) => void;
}

/** Wakes up just after each whole second of the running stretch. */
function useRunClock(runningSince: number | null, onSecond: (now: number) => void) {
  useEffect(() => {
    if (runningSince === null) return;
    let id: ReturnType<typeof setTimeout>;
    const next = () => {
      const wait = 1000 - ((Date.now() - runningSince) % 1000) + 5;
      id = setTimeout(() => {
        onSecond(Date.now());
        next();
      }, wait);
    };
    next();
    return () => clearTimeout(id);
  }, [runningSince, onSecond]);
}

export const FocusCard = memo(function FocusCard({ todayCount, todayMinutes, taskTitle, onFinish }: FocusCardProps) {
  const [focus, setFocus] = useState<FocusState>(INITIAL_FOCUS);
  const [now, setNow] = useState(() => Date.now());
  const visible = usePageVisible();

  useEffect(() => {
    if (visible) setNow(Date.now());
  }, [visible]);

  // The timer's handler is set up once and reads the latest run and callback through refs.
  const latest = useLatest({ focus, onFinish });
  const [onSecond] = useState(() => (t: number) => {
    const r = tick(latest.current.focus, t);
    if (r.finished) {
      latest.current.focus = r.state;
      setFocus(r.state);
      latest.current.onFinish(r.finished);
    }
    if (document.visibilityState !== "hidden") setNow(t);
  });
  useRunClock(focus.runningSince, onSecond);

  const d = focusDisplay(focus, now);
  const toggle = () => {
    const t = Date.now();
    setNow(t);
    setFocus((s) => (s.runningSince === null ? start(s, t) : pause(s, t)));
  };
  const footer = focusFooter(todayCount, todayMinutes);

  return (
    <section className="card focus" data-testid="focus.card">
      <div className="card-head">
        <h3>专注一下</h3>
        <span className="grow" />
        {FOCUS_LENGTHS.map((l) => (
          <button
            type="button"
            key={l}
            className={l === focus.length ? "focus-length on" : "focus-length"}
            aria-pressed={l === focus.length}
            onClick={() => setFocus(pickLength(l))}
            data-testid={`focus.length.${l}`}
          >
            {l}′
          </button>
        ))}
      </div>
      <div className="focus-body">
        <svg className="focus-ring" width="64" height="64" viewBox="0 0 64 64" aria-hidden="true">
          <circle className="track" cx="32" cy="32" r={RING_RADIUS} />
          <circle
            className="fill"
            cx="32" cy="32" r={RING_RADIUS}
            strokeDasharray={d.dash.array}
            strokeDashoffset={d.dash.offset}
            transform="rotate(-90 32 32)"
          />
          <text x="32" y="37" textAnchor="middle">{d.minutesLeft}</text>
        </svg>
        <div className="focus-side">
          <div className="focus-clock" data-testid="focus.clock">{d.clock}</div>
          <div className="focus-task" title={taskTitle ?? undefined}>{taskTitle ? `关联：${taskTitle}` : "没关联任务，纯专注也行"}</div>
        </div>
      </div>
      <div className="focus-buttons">
        <button type="button" className="btn btn-primary" onClick={toggle} data-testid="focus.toggle">
          <Icon name={d.running ? "pause" : "play"} size={14} />{d.button}
        </button>
        <button type="button" className="btn btn-quiet" onClick={() => setFocus((s) => pickLength(s.length))} data-testid="focus.reset">重置</button>
      </div>
      <div className="focus-foot" data-testid="focus.footer">
        <span>{footer.count}</span>
        <span className="focus-sep" />
        <span>{footer.minutes}</span>
      </div>
    </section>
  );
});

/** A ref that always holds the latest value, for handlers set up once. */
function useLatest<T>(value: T): { current: T } {
  const [ref] = useState(() => ({ current: value }));
  ref.current = value;
  return ref;
}
