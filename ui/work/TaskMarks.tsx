/** A card's due and repeat marks: "今天 17:00 截止", "逾期 · 昨天", and the series it belongs to. */

import { createContext, useContext, useMemo, type ReactNode } from "react";
import { Icon } from "../components/icons";
import { useClockValue } from "../components/useClock";
import type { Task } from "../state/document";
import { dueState, dueText } from "../state/due";
import { repeatText } from "../state/repeat";
import "./dueRepeat.css";

/** The series by id, for the marks of their occurrences. */
const SeriesContext = createContext<ReadonlyMap<string, Task>>(new Map());

/**
 * Provides the series to the marks below. The map changes only when a rule does, so the cards'
 * marks are not drawn again for every other change of the tasks.
 */
export function SeriesProvider({ series, children }: { series: readonly Task[]; children: ReactNode }) {
  const signature = series.map((s) => `${s.id}:${JSON.stringify(s.repeat)}`).join("|");
  // Keyed by the signature, which stands for what the marks read of the series.
  const map = useMemo(() => new Map(series.map((s) => [s.id, s])), [signature]);
  return <SeriesContext.Provider value={map}>{children}</SeriesContext.Provider>;
}

export function TaskMarks({ task }: { task: Task }) {
  const series = useContext(SeriesContext).get(task.series?.id ?? "");
  return (
    <>
      {/* Only an open task with a due follows the clock. */}
      {task.due?.date && task.status !== "done" && <DueBadge task={task} />}
      {series?.repeat && (
        <span className="repeat-mark" title={`重复：${repeatText(series.repeat)}`} data-testid="board.card.repeat">
          <Icon name="repeat" size={11} />{repeatText(series.repeat)}
        </span>
      )}
    </>
  );
}

/** The due's text, which changes at the due time and at midnight. */
function DueBadge({ task }: { task: Task }) {
  const due = useClockValue((now) => `${dueState(task, now) ?? ""}|${dueText(task, now) ?? ""}`);
  const [state, text] = due.split("|");
  return text ? <span className={`due-badge ${state}`} data-testid="board.card.due" data-due={state}>{text}</span> : null;
}
