/** The plan view (今日计划): scope, project filter, counters, the three key tasks and the board. */

import { useCallback, useMemo, useState } from "react";
import type { AppState, Task, TaskStatus } from "../state/document";
import { isSeries } from "../state/repeat";
import { useNowWhile, useToday } from "../components/useClock";
import { Board } from "./Board";
import { FilterChip } from "./FilterChip";
import { KeyTasks } from "./KeyTasks";
import {
  ALL_PROJECTS, filterProjectId, liveFilter, showsKeyTasks, statusCounts, visibleTasks, type ProjectFilter, type Scope,
} from "./planRules";
import { isOnDay } from "../state/planDays";
import { withTag } from "../state/tags";
import { STATUSES, activeProjects } from "./taskLook";
import { liveTag, tagChoices, withTagFilter } from "./tagFilter";
import { TagFilterRow } from "./TagFilterRow";
import { RepeatList } from "./RepeatList";
import { SeriesProvider } from "./TaskMarks";
import { TaskEditor, type EditorRequest } from "./TaskEditor";
import { useCelebration } from "./useCelebration";
import "./work.css";
import "./plan.css";

export interface PlanViewProps {
  state: AppState;
  /** A task to open in the editor at once (from the search): the view shows the scope that holds it. */
  open?: string;
}

export function PlanView({ state, open }: PlanViewProps) {
  const today = useToday();
  // The running task's minutes follow the clock; with nothing running the view waits for the date.
  const now = useNowWhile(state.running !== null);
  const opened = open === undefined ? undefined : state.tasks.find((t) => t.id === open);
  const [scope, setScope] = useState<Scope>(() => (opened && !isOnDay(opened, today) ? "all" : "today"));
  const [chosen, setChosen] = useState<ProjectFilter>(ALL_PROJECTS);
  const [chosenTag, setChosenTag] = useState<string | null>(null);
  const [editing, setEditing] = useState<EditorRequest | null>(() =>
    opened ? { task: opened, defaults: { planDate: today, status: opened.status, projectId: null } } : null,
  );
  const { celebrating, celebrate } = useCelebration();
  const filter = liveFilter(chosen, state.projects);
  const { tasks, projects } = state;
  const scoped = useMemo(() => visibleTasks({ tasks, projects }, scope, filter, today), [tasks, projects, scope, filter, today]);
  const tags = useMemo(() => tagChoices(scoped), [scoped]);
  const tag = liveTag(chosenTag, tags);
  const list = useMemo(() => withTagFilter(scoped, tag), [scoped, tag]);
  const counts = useMemo(() => statusCounts(list), [list]);
  const series = useMemo(() => tasks.filter(isSeries), [tasks]);

  // The board shows a task as it stands today; the editor works on the stored one.
  const edit = useCallback(
    (shown: Task) => {
      const task = tasks.find((t) => t.id === shown.id) ?? shown;
      setEditing({ task, defaults: { planDate: today, status: task.status, projectId: null } });
    },
    [today, tasks],
  );
  const openNew = useCallback(
    (status: TaskStatus) => setEditing({ task: null, defaults: { planDate: today, status, projectId: filterProjectId(filter), title: tag === null ? "" : withTag("", tag) } }),
    [today, filter, tag],
  );
  // Closing the editor of a task opened from the search leaves its card in view, focused.
  const closeEditor = () => {
    const revealed = editing?.task && editing.task.id === open ? open : undefined;
    setEditing(null);
    if (revealed === undefined) return;
    requestAnimationFrame(() => {
      const el = document.querySelector<HTMLElement>(`[data-task=${JSON.stringify(revealed)}]`);
      el?.scrollIntoView({ block: "center" });
      el?.focus();
    });
  };
  const isFilter = (f: ProjectFilter) => f.kind === filter.kind && (f.kind !== "project" || (filter.kind === "project" && f.id === filter.id));

  return (
    <div className="section-body work plan" data-testid="plan">
      <div className="plan-bar">
        <div className="seg-tabs" role="group" aria-label="范围">
          <button type="button" className={scope === "today" ? "on" : ""} aria-pressed={scope === "today"} onClick={() => setScope("today")} data-testid="plan.scope.today">只看今天</button>
          <button type="button" className={scope === "all" ? "on" : ""} aria-pressed={scope === "all"} onClick={() => setScope("all")} data-testid="plan.scope.all">全部任务</button>
        </div>
        <span className="grow" />
        <button type="button" className="btn btn-primary" onClick={() => openNew("todo")} data-testid="plan.new">新建任务</button>
      </div>

      <div className="plan-filter" role="group" aria-label="按项目看">
        <span className="muted">按项目看</span>
        <FilterChip on={isFilter(ALL_PROJECTS)} onClick={() => setChosen(ALL_PROJECTS)}>全部</FilterChip>
        {activeProjects(state.projects).map((p) => (
          <FilterChip key={p.id} on={isFilter({ kind: "project", id: p.id })} onClick={() => setChosen({ kind: "project", id: p.id })}>
            <span className="dot" style={{ background: p.color }} />{p.name}
          </FilterChip>
        ))}
        <FilterChip on={isFilter({ kind: "unfiled" })} onClick={() => setChosen({ kind: "unfiled" })}>未归类</FilterChip>
      </div>

      <TagFilterRow tags={tags} chosen={tag} onChoose={setChosenTag} testId="plan.tags" />

      <div className="plan-counters">
        {STATUSES.map((s) => (
          <div key={s.status} className="counter" data-testid={`plan.count.${s.status}`}>
            <span className="dot" style={{ background: s.color }} />
            <span>{s.label}</span>
            <strong>{counts[s.status]}</strong>
          </div>
        ))}
      </div>

      {showsKeyTasks(scope, filter) && tag === null && (
        <KeyTasks tasks={state.tasks} running={state.running} today={today} now={now} celebrating={celebrating} celebrate={celebrate} onEdit={edit} />
      )}

      <RepeatList series={series} today={today} onEdit={(series) => setEditing({ task: series, defaults: { planDate: today, status: "todo", projectId: null } })} />

      <SeriesProvider series={series}>
      <Board
        tasks={list}
        projects={state.projects}
        running={state.running}
        now={now}
        today={today}
        filter={filter}
        celebrating={celebrating}
        celebrate={celebrate}
        onNew={openNew}
        onEdit={edit}
        wholePlan={scope === "all"}
        reveal={open}
        onTag={setChosenTag}
        tag={tag}
      />
      </SeriesProvider>

      {editing && <TaskEditor request={editing} state={state} onClose={closeEditor} />}
    </div>
  );
}
