/** The projects view (项目): categories, a new project, the project cards and the unfiled tasks. */

import { useCallback, useMemo, useState } from "react";
import type { AppState, Task } from "../state/document";
import { parseDateKey, weekStart } from "../state/dates";
import { useToday } from "../components/useClock";
import { useStore } from "../components/useStore";
import { CategoriesCard } from "./CategoriesCard";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { NewProjectCard } from "./NewProjectCard";
import { ProjectCard } from "./ProjectCard";
import { projectFigures } from "./projectRules";
import { withTag } from "../state/tags";
import { liveTag, tagChoices, withTagFilter } from "./tagFilter";
import { TagFilterRow } from "./TagFilterRow";
import { UnfiledCard } from "./UnfiledCard";
import { TaskEditor, type EditorRequest } from "./TaskEditor";
import "./work.css";
import "./projects.css";

export function ProjectsView({ state }: { state: AppState }) {
  const store = useStore();
  const today = useToday();
  const week = weekStart(parseDateKey(today)).getTime();
  const [editing, setEditing] = useState<EditorRequest | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const [chosenTag, setChosenTag] = useState<string | null>(null);
  const { projects } = state;
  const tags = useMemo(() => tagChoices(state.tasks), [state.tasks]);
  const tag = liveTag(chosenTag, tags);
  // With a tag chosen, the cards and the unfiled list count and list only the tasks that carry it.
  const tasks = useMemo(() => withTagFilter(state.tasks, tag), [state.tasks, tag]);
  const shownState = useMemo(() => (tag === null ? state : { ...state, tasks }), [state, tasks, tag]);
  const allFigures = useMemo(() => projectFigures({ tasks, projects }, week), [tasks, projects, week]);
  const figures = tag === null ? allFigures : allFigures.filter((f) => f.total > 0);
  const byProject = useMemo(() => {
    const map = new Map<string, Task[]>(projects.map((p) => [p.id, []]));
    for (const t of tasks) if (t.projectId !== null) map.get(t.projectId)?.push(t);
    return map;
  }, [tasks, projects]);

  const onNewTask = useCallback(
    (projectId: string) => setEditing({ task: null, defaults: { planDate: today, status: "todo", projectId, title: tag === null ? "" : withTag("", tag) } }),
    [today, tag],
  );
  const onEdit = useCallback((task: Task) => setEditing({ task, defaults: { planDate: today, status: task.status, projectId: task.projectId } }), [today]);
  const target = removing === null ? undefined : projects.find((p) => p.id === removing);

  return (
    <div className="section-body work projects" data-testid="projects">
      <CategoriesCard state={state} />
      <NewProjectCard groups={state.groups} />
      <TagFilterRow tags={tags} chosen={tag} onChoose={setChosenTag} testId="projects.tags" />
      {projects.length === 0 ? (
        <div className="card empty-line" data-testid="projects.none">还没有项目。上面填个名字（比如「2026年12月11日工作日志」），点「全部带入」再新建</div>
      ) : (
        <div className="project-grid">
          {figures.map((f) => (
            <ProjectCard key={f.project.id} figures={f} state={state} tasks={byProject.get(f.project.id) ?? []} onNewTask={onNewTask} onEdit={onEdit} onRemove={setRemoving} />
          ))}
        </div>
      )}
      {tag !== null && figures.length === 0 && projects.length > 0 && <div className="card empty-line" data-testid="projects.noneTagged">没有项目里的任务带 #{tag}</div>}
      <UnfiledCard state={shownState} />
      {target && (
        <ConfirmDialog
          question={`删除项目「${target.name}」？项目下的任务会保留，只是不再归类。`}
          onCancel={() => setRemoving(null)}
          onConfirm={() => {
            store.ops.removeProject(target.id);
            setRemoving(null);
          }}
        />
      )}
      {editing && <TaskEditor request={editing} state={state} onClose={() => setEditing(null)} />}
    </div>
  );
}
