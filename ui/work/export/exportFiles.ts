/**
 * The files the export offers other tools: the time records of a range and its tasks as CSV,
 * and the plan as an iCalendar file (planned tasks, repeating tasks, holidays and make-up
 * days). Time records count as every figure does: the timer's sessions and the ones added by
 * hand, and the sampled slices with the user's corrections applied (deleted pieces left out).
 */

import { dateKey, formatClock } from "../../state/dates";
import type { AppState, Task } from "../../state/document";
import { asRepeatRule, nextOccurrence, occursOn, planTasks, repeatText, type RepeatRule } from "../../state/repeat";
import { tagsOf } from "../../state/tags";
import { entriesByDay, tasksById } from "../../state/timeEntries";
import { TABLE_YEARS, tableStretches, type StatusOf } from "../../state/workdays";
import { ACTIVITY, activityOf, countedSlicesByDay, type TodayUsage } from "../activity";
import { RECORD_TEXTS } from "../entries/entryRows";
import { rangeKeys, type DayRange } from "../stats/rangeReport";
import { PRIORITIES, statusLook } from "../taskLook";
import { csvText, type Cell } from "./csv";
import { icsText, nextDay, type IcsEvent } from "./ics";
import type { ExportFile } from "../logs/logRules";

export type { ExportFile };

export const ENTRY_HEADER = ["日期", "开始", "结束", "时长（分钟）", "来源", "任务", "项目", "类别", "程序", "窗口标题"] as const;
export const TASK_HEADER = ["计划日期", "任务", "状态", "优先级", "项目", "分类", "标签", "预计（分钟）", "已用（分钟）", "截止", "完成时间", "顺延次数", "备注"] as const;

const rangeName = (range: DayRange): string => (range.from === range.to ? range.from : `${range.from}至${range.to}`);
const localTime = (instant: number): string => `${dateKey(instant)} ${formatClock(instant)}`;
const tenths = (minutes: number): number => Math.round(minutes * 10) / 10;

function namesOf(state: Pick<AppState, "projects" | "groups">) {
  const projects = new Map(state.projects.map((p) => [p.id, p.name]));
  const groups = new Map(state.groups.map((g) => [g.id, g.name]));
  return { project: (id: string | null | undefined) => (id ? projects.get(id) ?? "" : ""), group: (id: string | null | undefined) => (id ? groups.get(id) ?? "" : "") };
}

/** One line per timed session and per counted piece of a sampled slice, by start, day after day. */
export function timeEntriesCsv(state: AppState, range: DayRange, sampled?: TodayUsage | null): ExportFile {
  const keys = rangeKeys(range);
  const names = namesOf(state);
  const tasks = tasksById(state.tasks);
  const byDay = entriesByDay(state.tasks);
  const slicesByDay = countedSlicesByDay(state.slices, keys, sampled, state.logs);
  const rows: { start: number; cells: Cell[] }[] = [];
  for (const key of keys) {
    const day: { start: number; cells: Cell[] }[] = [];
    for (const e of byDay.get(key) ?? []) {
      const task = tasks.get(e.taskId);
      const source = e.source === "manual" ? RECORD_TEXTS.manual : RECORD_TEXTS.timer;
      day.push({ start: e.start, cells: [key, localTime(e.start), localTime(e.end), tenths((e.end - e.start) / 60000), source, task?.title ?? RECORD_TEXTS.deletedTask, names.project(task?.projectId), "", "", ""] });
    }
    for (const s of slicesByDay.get(key) ?? []) {
      const task = s.taskId ? tasks.get(s.taskId) : undefined;
      const taskTitle = s.taskId ? task?.title ?? RECORD_TEXTS.deletedTask : "";
      const project = names.project(s.projectId ?? task?.projectId);
      const cells: Cell[] = [key, localTime(s.start), localTime(s.end), tenths((s.end - s.start) / 60000), RECORD_TEXTS.sampled, taskTitle, project, ACTIVITY[activityOf(s.category)].label, s.app, s.title];
      day.push({ start: s.start, cells });
    }
    day.sort((a, b) => a.start - b.start);
    for (const r of day) rows.push(r);
  }
  return { name: `禾苗助手时间记录-${rangeName(range)}.csv`, content: csvText(ENTRY_HEADER, rows.map((r) => r.cells)) };
}

const priorityLabel = (p: number): string => PRIORITIES.find((x) => x.priority === p)?.label ?? "";
const dueText = (t: Task): string => (t.due?.date ? (t.due.time ? `${t.due.date} ${t.due.time}` : t.due.date) : "");

/** The tasks planned on a day of the range (repeating series are rules, not tasks of a day). */
export function tasksCsv(state: AppState, range: DayRange): ExportFile {
  const names = namesOf(state);
  const tasks = planTasks(state.tasks)
    .filter((t) => t.planDate >= range.from && t.planDate <= range.to)
    .sort((a, b) => (a.planDate < b.planDate ? -1 : a.planDate > b.planDate ? 1 : a.createdAt - b.createdAt));
  const rows = tasks.map((t): Cell[] => [
    t.planDate,
    t.title,
    statusLook(t.status).label,
    priorityLabel(t.priority),
    names.project(t.projectId),
    names.group(t.groupId),
    tagsOf(t.title).join(" "),
    t.estimateMin,
    tenths(t.spentMin),
    dueText(t),
    t.doneAt ? localTime(t.doneAt) : "",
    t.postponeCount,
    t.note,
  ]);
  return { name: `禾苗助手任务-${rangeName(range)}.csv`, content: csvText(TASK_HEADER, rows) };
}

export const CALENDAR_NAME = "禾苗桌面助手";
export const CALENDAR_FILE = "禾苗助手日历.ics";
const UID_HOST = "hmdesktop.hemiao.cn";
const DONE_MARK = "✓ ";
const BYDAY = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"];
/** Only a well-formed day becomes a DATE value: an imported document may hold anything. */
const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;

/** The rule as RRULE text over the plain week (no holidays); null for a rule this version cannot make. */
export function rruleOf(rule: RepeatRule): string | null {
  switch (rule.kind) {
    case "workdays":
      return "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
    case "weekly":
      return rule.weekdays.length ? `FREQ=WEEKLY;BYDAY=${rule.weekdays.map((d) => BYDAY[d]).join(",")}` : null;
    case "monthly":
      // A month without the day has it on its last day: the first of {the day, the last day}.
      if (rule.monthDay <= 28) return `FREQ=MONTHLY;BYMONTHDAY=${rule.monthDay}`;
      return rule.monthDay === 31 ? "FREQ=MONTHLY;BYMONTHDAY=-1" : `FREQ=MONTHLY;BYMONTHDAY=${rule.monthDay},-1;BYSETPOS=1`;
    case "interval":
      return rule.every === 1 ? "FREQ=DAILY" : `FREQ=DAILY;INTERVAL=${rule.every}`;
    default:
      return null;
  }
}

const PLAIN_WEEK: StatusOf = () => null;

function* tableDays(from: string): Generator<string> {
  for (const year of [...TABLE_YEARS].sort()) {
    for (let key = `${year}-01-01`; key.startsWith(String(year)); key = nextDay(key)) if (key >= from) yield key;
  }
}

/**
 * The first day both the plain week and the holiday table give the series: the event's DTSTART,
 * which calendar programs count as a day of the event whatever the rule says. Every later day of
 * the plain week's rule keeps its cadence from it (an interval's too: it lies a whole number of
 * intervals after the start).
 */
function firstSharedDay(rule: RepeatRule): string | null {
  for (let key = nextOccurrence(rule, rule.start, PLAIN_WEEK); key; key = nextOccurrence(rule, nextDay(key), PLAIN_WEEK)) {
    if (occursOn(rule, key)) return key;
    if (key > `${Math.max(...TABLE_YEARS)}-12-31`) return key;
  }
  return null;
}

/**
 * A series as one repeating event: the RRULE follows the plain week, and the days the holiday
 * table changes (a day off skipped, a make-up day worked) are its EXDATE and RDATE.
 */
export function seriesEvent(t: Task, rule: RepeatRule, project: string): IcsEvent | null {
  const rrule = rruleOf(rule);
  const first = rrule && rule.start ? firstSharedDay(rule) : null;
  if (!rrule || !first) return null;
  const exdates: string[] = [];
  const rdates: string[] = [];
  for (const key of tableDays(rule.start)) {
    const plain = occursOn(rule, key, PLAIN_WEEK);
    const real = occursOn(rule, key);
    if (plain && !real && key > first) exdates.push(key);
    else if (!plain && real) rdates.push(key);
  }
  const details = taskDetails(t, project);
  const description = [`重复：${repeatText(rule)}`, details.description].filter(Boolean).join("\n");
  return { ...details, description, uid: `series-${t.id}@${UID_HOST}`, summary: t.title, start: { date: first }, rrule, exdates, rdates };
}

function taskDetails(t: Task, project: string): Pick<IcsEvent, "description" | "categories" | "created" | "lastModified"> {
  const lines = [t.note.trim(), project && `项目：${project}`, t.due?.time ? `截止：${dueText(t) || t.due.time}` : ""].filter(Boolean);
  return { description: lines.join("\n") || undefined, categories: project ? [project] : undefined, created: t.createdAt, lastModified: t.updatedAt };
}

/** The plan for calendar programs: planned tasks, due times of open tasks, series and the holiday table. */
export function calendarIcs(state: AppState, now: number): ExportFile {
  const names = namesOf(state);
  const ids = new Set(state.tasks.map((t) => t.id));
  const events: IcsEvent[] = [];
  for (const t of state.tasks) {
    const project = names.project(t.projectId);
    const rule = t.repeat ? asRepeatRule(t.repeat) : null;
    if (rule) {
      const e = seriesEvent(t, rule, project);
      if (e) events.push(e);
      continue;
    }
    // An occurrence of a series still there is one of the series' days.
    if (t.series && ids.has(t.series.id)) continue;
    const details = taskDetails(t, project);
    if (DATE_KEY.test(t.planDate)) events.push({ ...details, uid: `task-${t.id}@${UID_HOST}`, summary: t.status === "done" ? DONE_MARK + t.title : t.title, start: { date: t.planDate } });
    if (t.status !== "done" && t.due?.date && t.due.time) events.push({ ...details, uid: `due-${t.id}@${UID_HOST}`, summary: `截止：${t.title}`, start: { date: t.due.date, time: t.due.time }, minutes: 15 });
  }
  for (const s of tableStretches()) {
    const summary = s.kind === "off" ? `${s.name} · 放假` : `${s.name} · 上班`;
    events.push({ uid: `holiday-${s.from}-${s.kind}@${UID_HOST}`, summary, start: { date: s.from }, endDay: nextDay(s.to), categories: ["节假日"], transparent: true });
  }
  return { name: CALENDAR_FILE, content: icsText({ name: CALENDAR_NAME, stamp: now, events }), withMark: false };
}
