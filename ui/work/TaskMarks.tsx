/** A card's due and repeat marks: "今天 17:00 截止", "逾期 · 昨天", and the series it belongs to. */

import { createContext, useContext, useMemo, type ReactNode } from "react";
import { Icon } from "../components/icons";
import { useClockValue } from "../components/useClock";
import type { Task } from "../state/document";
import { dueState, dueText } from "../state/due";
import { isSeries, repeatText } from "../state/repeat";
import "./dueRepeat.css";

/** The series by id, for the marks of their occurrences. */
const SeriesContext = createContext<ReadonlyMap<string, Task>>(new Map());

/**
 * Provides the series of `tasks` to the marks below. The map changes only when a series does, so
 * the cards' marks are not drawn again for every other change of the tasks.
 */
export function SeriesProvider({ tasks, children }: { tasks: readonly Task[]; children: ReactNode }) {
  const series = tasks.filter(isSeries);
  const signature = series.map((s) => `${s.id}:${JSON.stringify(s.repeat)}`).join("|");
  // Keyed by the signature, which stands for what the marks read of the series.
  const map = useMemo(() => new Map(series.map((s) => [s.id, s])), [signature]);
  return <SeriesContext.Provider value={map}>{children}</SeriesContext.Provider>;
}

const none = () => null;

export function TaskMarks({ task }: { task: Task }) {
  const series = useContext(SeriesContext).get(task.series?.id ?? "");
  // Only a task with a due follows the clock; its text changes at the due time and at midnight.
  const due = useClockValue(task.due?.date ? (now: number) => `${dueState(task, now) ?? ""}|${dueText(task, now) ?? ""}` : none);
  const [state, text] = due ? due.split("|") : ["", ""];
  return (
    <>
      {text && <span className={`due-badge ${state}`} data-testid="board.card.due" data-due={state}>{text}</span>}
      {series?.repeat && (
        <span className="repeat-mark" title={`重复：${repeatText(series.repeat)}`} data-testid="board.card.repeat">
          <Icon name="repeat" size={11} />{repeatText(series.repeat)}
        </span>
      )}
    </>
  );
}
