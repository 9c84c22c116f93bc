/**
 * Search everywhere: tasks (title, note, steps), daily logs, weekly reports, sticky notes and
 * jotted notes, grouped by kind. An item is found when every term of the query occurs in it
 * (in any of its texts); the results carry the pieces to show with the matches marked, and
 * where each item lives so the shell can open it there.
 */

import { dateKey, formatClock } from "../../state/dates";
import { longDay, shortDay } from "../../state/dayWords";
import type { AppState, DayLog, Note, Sticky, Task } from "../../state/document";
import { currentPlanDay } from "../../state/planDays";
import { displayOrder } from "../../companion/noteRules";
import { statusLook } from "../../work/taskLook";
import type { SectionKey } from "../sections";
import {
  foldText, initialsOfText, initialsRanges, isInitialsTerm, queryTerms, snippet, termRanges,
  type InitialsOf, type Range, type Segment,
} from "./searchText";

export type SearchKind = "task" | "log" | "week" | "sticky" | "note";

/** Where a found item lives; `range` is where the first match sits in the text the view edits. */
export type SearchTarget =
  | { kind: "task"; id: string }
  | { kind: "log"; key: string; range: Range | null }
  | { kind: "week"; key: string; range: Range | null }
  | { kind: "sticky"; id: string; range: Range | null }
  | { kind: "note"; id: string };

export interface SearchHit {
  target: SearchTarget;
  title: Segment[];
  /** A second line: where in the item the match is, when not in its title. */
  detail: Segment[] | null;
  meta: string;
}

export interface SearchGroup {
  kind: SearchKind;
  label: string;
  hits: SearchHit[];
  /** How many items of this kind were found; `hits` holds the first of them. */
  total: number;
}

export const KIND_LABELS: Record<SearchKind, string> = { task: "任务", log: "日志", week: "周报", sticky: "便利签", note: "随手记" };
const KINDS: readonly SearchKind[] = ["task", "log", "week", "sticky", "note"];

export const SHOWN_PER_KIND = 6;
export const SHOWN_WHEN_OPENED = 50;

export interface SearchOptions {
  today: string;
  /** The pinyin initials of Chinese characters, once their library is loaded. */
  initials?: InitialsOf | null;
  /** How many hits each kind shows (SHOWN_PER_KIND unless given). */
  limits?: Partial<Record<SearchKind, number>>;
}

/** The section a found item opens in; a jotted note opens in the quick-note dialog instead. */
export function sectionOf(target: SearchTarget): SectionKey | null {
  if (target.kind === "task") return "plan";
  if (target.kind === "log" || target.kind === "week") return "logs";
  if (target.kind === "sticky") return "sticky";
  return null;
}

// --- texts of each kind, folded once per record ----------------------------------------------

/** The texts of a record that the search reads; the first is the one a result is titled by. */
interface Texts {
  raw: string[];
  folded: string[];
}

const foldedTexts = new WeakMap<object, Texts>();

function textsOf(record: object, raw: () => string[]): Texts {
  let t = foldedTexts.get(record);
  if (!t) {
    const r = raw();
    t = { raw: r, folded: r.map(foldText) };
    foldedTexts.set(record, t);
  }
  return t;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** A task's title, note, then its steps. */
const taskTexts = (t: Task) =>
  textsOf(t, () => [str(t.title), str(t.note), ...(Array.isArray(t.subtasks) ? t.subtasks.map((s) => str(s?.title)) : [])]);

/** A day's log as the user keeps it (the generated text while none is kept), then its mood line. */
const logText = (d: DayLog): string => (str(d.finalSummary).trim() ? str(d.finalSummary) : str(d.autoSummary));
const logTexts = (d: DayLog) => textsOf(d, () => [logText(d), str(d.moodNote)]);
const contentTexts = (r: Sticky | Note) => textsOf(r, () => [str(r.content)]);

// --- pinyin initials, kept per text while the same initials function is used -------------------

const MAX_CACHED = 50_000;
const initialsCache = new WeakMap<InitialsOf, Map<string, string[] | null>>();

function initialsSets(text: string, initials: InitialsOf): string[] | null {
  let cache = initialsCache.get(initials);
  if (!cache) initialsCache.set(initials, (cache = new Map()));
  let sets = cache.get(text);
  if (sets === undefined) {
    if (cache.size > MAX_CACHED) cache.clear();
    sets = initialsOfText(text, initials);
    cache.set(text, sets);
  }
  return sets;
}

// --- matching ---------------------------------------------------------------------------------

interface Query {
  terms: string[];
  initials: InitialsOf | null;
}

/** Where the terms occur in one text: as written, and as initials where the text may be read so. */
function rangesIn(q: Query, raw: string, folded: string, byInitials: boolean): Range[] {
  const ranges = termRanges(folded, q.terms);
  if (byInitials && q.initials) {
    const sets = initialsSets(raw, q.initials);
    if (sets) for (const term of q.terms) if (isInitialsTerm(term)) ranges.push(...initialsRanges(sets, term));
  }
  return ranges;
}

function termIn(q: Query, term: string, raw: string, folded: string, byInitials: boolean): boolean {
  if (folded.includes(term)) return true;
  if (!byInitials || !q.initials || !isInitialsTerm(term)) return false;
  const sets = initialsSets(raw, q.initials);
  return sets !== null && initialsRanges(sets, term).length > 0;
}

/**
 * Whether every term occurs in one of the texts; `initialsFrom(i)` says whether text i may be
 * read by its initials. Returns whether a term was found in the first text (the title), or null.
 */
function matches(q: Query, t: Texts, initialsFrom: (i: number) => boolean): { inTitle: boolean } | null {
  let inTitle = false;
  for (const term of q.terms) {
    let found = false;
    for (let i = 0; i < t.folded.length && !found; i++) {
      if (termIn(q, term, t.raw[i], t.folded[i], initialsFrom(i))) {
        found = true;
        if (i === 0) inTitle = true;
      }
    }
    if (!found) return null;
  }
  return { inTitle };
}

/** The first text after the title in which a term occurs, with its ranges. */
function firstDetail(q: Query, t: Texts, initialsFrom: (i: number) => boolean): { index: number; ranges: Range[] } | null {
  for (let i = 1; i < t.raw.length; i++) {
    const ranges = rangesIn(q, t.raw[i], t.folded[i], initialsFrom(i));
    if (ranges.length) return { index: i, ranges };
  }
  return null;
}

const whole = (text: string): Segment[] => (text ? [{ text, hit: false }] : []);
const labelled = (label: string, segments: Segment[]): Segment[] => [{ text: `${label} · `, hit: false }, ...segments];
const firstRange = (ranges: readonly Range[]): Range | null => (ranges.length ? [...ranges].sort((a, b) => a[0] - b[0])[0] : null);

// --- each kind ---------------------------------------------------------------------------------

function searchTasks(tasks: readonly Task[], q: Query, today: string, limit: number): SearchGroup {
  // Titles and steps are short enough to be read by their initials; notes are not.
  const byInitials = (i: number) => i !== 1;
  const found: { task: Task; inTitle: boolean; day: string; order: number }[] = [];
  tasks.forEach((task, order) => {
    const m = matches(q, taskTexts(task), byInitials);
    if (m) found.push({ task, inTitle: m.inTitle, day: currentPlanDay(task) ?? "", order });
  });
  // Matches in the title first, then the latest day first (undated last), then the newest.
  found.sort((a, b) => Number(b.inTitle) - Number(a.inTitle) || (a.day === b.day ? b.order - a.order : a.day < b.day ? 1 : -1));
  const hits = found.slice(0, limit).map(({ task, day }): SearchHit => {
    const t = taskTexts(task);
    const detail = firstDetail(q, t, byInitials);
    return {
      target: { kind: "task", id: task.id },
      title: snippet(t.raw[0], rangesIn(q, t.raw[0], t.folded[0], true), 80),
      detail: detail && labelled(detail.index === 1 ? "备注" : "步骤", snippet(t.raw[detail.index], detail.ranges)),
      meta: [statusLook(task.status).label, shortDay(day, today) || "未排期"].join(" · "),
    };
  });
  return { kind: "task", label: KIND_LABELS.task, hits, total: found.length };
}

function searchLogs(logs: Record<string, DayLog>, q: Query, today: string, limit: number): SearchGroup {
  const keys = Object.keys(logs).filter((key) => {
    const day = logs[key];
    return day && typeof day === "object" && matches(q, logTexts(day), () => false) !== null;
  });
  keys.sort((a, b) => (a < b ? 1 : a > b ? -1 : 0));
  const hits = keys.slice(0, limit).map((key): SearchHit => {
    const day = logs[key];
    const t = logTexts(day);
    const ranges = rangesIn(q, t.raw[0], t.folded[0], false);
    const mood = ranges.length ? null : rangesIn(q, t.raw[1], t.folded[1], false);
    // The logs view edits the kept text; a match in the generated one has no place to select there.
    const kept = str(day.finalSummary).trim() !== "";
    return {
      target: { kind: "log", key, range: kept ? firstRange(ranges) : null },
      title: whole(`${longDay(key, today) || key} 日报`),
      detail: mood ? labelled("心情", snippet(t.raw[1], mood)) : snippet(t.raw[0], ranges),
      meta: kept ? "" : "自动生成",
    };
  });
  return { kind: "log", label: KIND_LABELS.log, hits, total: keys.length };
}

function searchWeeks(weeks: Record<string, string>, q: Query, limit: number): SearchGroup {
  const found: { key: string; text: string; ranges: Range[] }[] = [];
  for (const [key, value] of Object.entries(weeks)) {
    const text = str(value);
    const folded = foldText(text);
    if (!q.terms.every((term) => folded.includes(term))) continue;
    found.push({ key, text, ranges: termRanges(folded, q.terms) });
  }
  found.sort((a, b) => (a.key < b.key ? 1 : a.key > b.key ? -1 : 0));
  const hits = found.slice(0, limit).map(({ key, text, ranges }): SearchHit => ({
    target: { kind: "week", key, range: firstRange(ranges) },
    title: whole(`${key} 起这一周`),
    detail: snippet(text, ranges),
    meta: "",
  }));
  return { kind: "week", label: KIND_LABELS.week, hits, total: found.length };
}

function searchContents<R extends Sticky | Note>(kind: "sticky" | "note", records: readonly R[], q: Query, limit: number, meta: (r: R) => string): SearchGroup {
  const found = records.filter((r) => matches(q, contentTexts(r), () => true) !== null);
  const hits = found.slice(0, limit).map((r): SearchHit => {
    const t = contentTexts(r);
    const ranges = rangesIn(q, t.raw[0], t.folded[0], true);
    const target: SearchTarget = kind === "sticky" ? { kind, id: r.id, range: firstRange(ranges) } : { kind, id: r.id };
    return { target, title: snippet(t.raw[0], ranges, 60), detail: null, meta: meta(r) };
  });
  return { kind, label: KIND_LABELS[kind], hits, total: found.length };
}

/** "今天 09:30", "3月5日 14:02": when a sticky or a note was written. */
const instantDay = (at: unknown, today: string): string =>
  typeof at === "number" && Number.isFinite(at) ? `${shortDay(dateKey(at), today)} ${formatClock(at)}` : "";

/** The groups of found items, in the order 任务, 日志, 周报, 便利签, 随手记; kinds without any are left out. */
export function searchState(state: Pick<AppState, "tasks" | "logs" | "weeklyLogs" | "stickies" | "notes">, query: string, options: SearchOptions): SearchGroup[] {
  const terms = queryTerms(query);
  if (!terms.length) return [];
  const q: Query = { terms, initials: options.initials ?? null };
  const limit = (kind: SearchKind) => options.limits?.[kind] ?? SHOWN_PER_KIND;
  const today = options.today;
  const groups: Record<SearchKind, SearchGroup> = {
    task: searchTasks(state.tasks, q, today, limit("task")),
    log: searchLogs(state.logs, q, today, limit("log")),
    week: searchWeeks(state.weeklyLogs, q, limit("week")),
    sticky: searchContents("sticky", displayOrder(state.stickies), q, limit("sticky"), (s) => (s.pinned ? "已钉住 · " : "") + instantDay(s.updatedAt, today)),
    note: searchContents("note", [...state.notes].sort((a, b) => b.createdAt - a.createdAt), q, limit("note"), (n) => instantDay(n.createdAt, today)),
  };
  return KINDS.map((k) => groups[k]).filter((g) => g.total > 0);
}

/** The shown hits of all groups in order: what the arrow keys move through. */
export function flatHits(groups: readonly SearchGroup[]): SearchHit[] {
  return groups.flatMap((g) => g.hits);
}
