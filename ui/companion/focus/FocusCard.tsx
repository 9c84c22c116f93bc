/**
 * 专注一下: the focus timer card. The run itself lives in the page's focus record (useFocusRun),
 * so it goes on while another section is shown; the main window's watch records and announces
 * its end. The card only draws it, redrawing each second while it is shown and something runs.
 */

import { memo, useEffect, useState } from "react";
import { formatElapsed } from "../../state/dates";
import { Icon } from "../../components/icons";
import { usePageVisible } from "../../components/usePageVisible";
import { FOCUS_LENGTHS, RING_RADIUS, focusDisplay, focusFooter } from "./focusTimer";
import { choose, endBreak, toggle } from "./focusRun";
import { focusRunStore, useFocusRun } from "./useFocusRun";
import "./focus.css";

export interface FocusCardProps {
  todayCount: number;
  todayMinutes: number;
  /** The title of the task the task timer runs on, or null. */
  taskTitle: string | null;
}

/** Wakes up just after each whole second since `since` while the page is shown; null sleeps. */
function useSecondsSince(since: number | null): number {
  const [now, setNow] = useState(() => Date.now());
  const visible = usePageVisible();
  useEffect(() => {
    setNow(Date.now());
    if (since === null || !visible) return;
    let id: ReturnType<typeof setTimeout>;
    const next = () => {
      const wait = 1000 - ((Date.now() - since) % 1000) + 5;
      id = setTimeout(() => {
        setNow(Date.now());
        next();
      }, wait);
    };
    next();
    return () => clearTimeout(id);
  }, [since, visible]);
  return now;
}

export const FocusCard = memo(function FocusCard({ todayCount, todayMinutes, taskTitle }: FocusCardProps) {
  const store = focusRunStore();
  const run = useFocusRun(store);
  const focus = run.timer;
  const resting = run.breakUntil !== null && focus.runningSince === null;
  const now = useSecondsSince(focus.runningSince ?? (resting ? run.breakUntil : null));

  const d = focusDisplay(focus, now);
  const footer = focusFooter(todayCount, todayMinutes);
  const restLeft = resting ? Math.max(0, Math.ceil(((run.breakUntil ?? now) - now) / 1000)) : 0;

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
            onClick={() => store.update((r) => choose(r, l))}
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
          {resting ? (
            <div className="focus-task focus-rest" data-testid="focus.rest">休息中 · 还剩 {formatElapsed(restLeft * 1000).slice(3)}</div>
          ) : (
            <div className="focus-task" title={taskTitle ?? undefined}>{taskTitle ? `关联：${taskTitle}` : "没关联任务，纯专注也行"}</div>
          )}
        </div>
      </div>
      <div className="focus-buttons">
        <button type="button" className="btn btn-primary" onClick={() => store.update((r) => toggle(r, Date.now()))} data-testid="focus.toggle">
          <Icon name={d.running ? "pause" : "play"} size={14} />{d.button}
        </button>
        {resting ? (
          <button type="button" className="btn btn-quiet" onClick={() => store.update(endBreak)} data-testid="focus.endBreak">结束休息</button>
        ) : (
          <button type="button" className="btn btn-quiet" onClick={() => store.update((r) => choose(r, r.timer.length))} data-testid="focus.reset">重置</button>
        )}
      </div>
      <div className="focus-foot" data-testid="focus.footer">
        <span>{footer.count}</span>
        <span className="focus-sep" />
        <span>{footer.minutes}</span>
      </div>
    </section>
  );
});
