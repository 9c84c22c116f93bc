/** 收工啦: settle today's unfinished tasks, name tomorrow's three things, touch up the log, clock out. */

import { useEffect, useRef, useState } from "react";
import { useFocusTrap } from "../../components/useFocusTrap";
import { useAppState, useStore } from "../../components/useStore";
import { parseDateKey, dateKey, formatDayLabel } from "../../state/dates";
import { sampledSince, useUsageSlices } from "../useUsageSlices";
import {
  TAKE_FRESH_LOG, UNTOUCHED_LOG, confirmEndOfDay, endOfDayModel, escapeIsForDialog, logChanges, logField, typeLog, type LogEdit,
} from "./endOfDayRules";
import "./endOfDay.css";

const TOMORROW_HINTS = ["明天最重要的一件事", "可选，写不写都行", "可选，写不写都行"];

export function EndOfDayDialog({ onClose }: { onClose: () => void }) {
  const store = useStore();
  const state = useAppState();
  // The dialog closes the day it was opened on, also when it is confirmed after midnight.
  const [openedAt] = useState(() => Date.now());
  const usage = useUsageSlices(sampledSince(dateKey(openedAt)));
  const m = endOfDayModel(state, openedAt, usage.slices);
  // Until the user types in it, the log field follows the day text (a postpone changes its marks);
  // once typed in, it keeps the user's words, and says when the tasks have moved on since.
  const [logEdit, setLogEdit] = useState<LogEdit>(UNTOUCHED_LOG);
  const [fields, setFields] = useState(["", "", ""]);
  const { text: log, changed } = logField(m, logEdit);

  const first = useRef<HTMLInputElement>(null);
  const dialog = useFocusTrap<HTMLDivElement>();
  useEffect(() => first.current?.focus(), []);
  useEffect(() => {
    // An Escape that cancels an input method's candidates, or one typed in the quick note drawn
    // over the dialog, is not meant for the dialog.
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && !e.isComposing && escapeIsForDialog(dialog.current, e.target) && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const saveOnly = () => {
    store.ops.saveLog(m.today, logChanges(m, log));
    onClose();
  };
  const confirm = () => {
    confirmEndOfDay(store.ops, m, log, fields);
    onClose();
  };

  return (
    <div className="eod-backdrop" data-testid="endOfDay.backdrop">
      <div ref={dialog} className="eod card" role="dialog" aria-modal="true" aria-label="收工啦" data-testid="dialog.endOfDay">
        <div className="eod-head">
          <h2>收工啦</h2>
          <span className="muted" data-testid="endOfDay.summary">{m.header}</span>
        </div>

        <section className="eod-section" data-testid="endOfDay.unfinished">
          <div className="eod-section-head">
            <h3>① 没做完的 {m.unfinished.length} 项</h3>
            <span className="muted">顺延还是算了，选一个</span>
          </div>
          {m.unfinished.length === 0 ? (
            <p className="eod-clear">今天全清空了，超棒</p>
          ) : (
            <ul className="eod-tasks">
              {m.unfinished.map((t) => (
                <li key={t.id} data-testid="endOfDay.task">
                  <span className="eod-task-title" title={t.title}>{t.title}</span>
                  {t.postponeCount > 0 && <span className="eod-postponed">顺延 {t.postponeCount} 次</span>}
                  <button type="button" className="btn btn-mint" title={`顺延到 ${formatDayLabel(parseDateKey(m.tomorrow))}`} onClick={() => store.ops.setStatus(t.id, "postponed")}>
                    顺延到明天
                  </button>
                  <button type="button" className="btn btn-quiet" onClick={() => store.ops.removeTask(t.id)}>算了</button>
                </li>
              ))}
            </ul>
          )}
        </section>

        <section className="eod-section">
          <div className="eod-section-head">
            <h3>② 明天想做的三件事</h3>
            {m.tomorrowNote && <span className="muted" data-testid="endOfDay.tomorrowNote">{m.tomorrowNote}</span>}
          </div>
          <div className="eod-fields">
            {fields.map((value, i) => (
              <label key={i} className="eod-field">
                <span className="eod-num">{i + 1}</span>
                <input
                  ref={i === 0 ? first : undefined}
                  value={value}
                  placeholder={TOMORROW_HINTS[i]}
                  onChange={(e) => setFields((f) => f.map((x, j) => (j === i ? e.target.value : x)))}
                  data-testid={`endOfDay.tomorrow.${i + 1}`}
                />
              </label>
            ))}
          </div>
        </section>

        <section className="eod-section">
          <div className="eod-section-head">
            <h3>③ 今日日志（顺手改两句）</h3>
            <span className="muted">按今天的任务写好了</span>
          </div>
          {changed && (
            <div className="eod-changed" role="status" data-testid="endOfDay.logChanged">
              <span>任务有变化，日志还是按之前的任务写的</span>
              <button type="button" className="btn btn-mint" onClick={() => setLogEdit(TAKE_FRESH_LOG)} data-testid="endOfDay.takeFresh">换成最新的</button>
            </div>
          )}
          <textarea rows={7} value={log} onChange={(e) => setLogEdit((x) => typeLog(m, x, e.target.value))} aria-label="今日日志" data-testid="endOfDay.log" />
        </section>

        <div className="eod-buttons">
          <button type="button" className="btn btn-quiet" onClick={onClose}>再干会儿</button>
          <button type="button" className="btn btn-ghost" onClick={saveOnly}>只存日志</button>
          <button type="button" className="btn btn-primary" onClick={confirm} data-testid="endOfDay.confirm">生成日志并打卡下班</button>
        </div>
      </div>
    </div>
  );
}
