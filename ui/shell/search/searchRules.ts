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

/**
 * The texts of a record that the search reads, the first the one a result is titled by; folded
 * once, joined for a quick first test, and read as initials when a query asks for that.
 */
interface Texts {
  raw: string[];
  folded: string[];
  /** The folded texts joined by a character no query holds. */
  joined: string;
  /** Which texts may be read by their initials. */
  byInitials: readonly boolean[];
  /** Their initials, read with `initialsFn` (undefined: not read yet, null: no Chinese in it). */
  initials?: (Initials | null | undefined)[];
  initialsFn?: InitialsOf;
}

/** A text read as initials: what each unit may match, and, when every unit has one reading, those as one string. */
interface Initials {
  sets: string[];
  single: string | null;
}

const SEPARATOR = "\u0001";
const foldedTexts = new WeakMap<object, Texts>();

function textsOf(record: object, raw: () => string[], byInitials: (i: number) => boolean): Texts {
  let t = foldedTexts.get(record);
  if (!t) {
    const r = raw();
    const folded = r.map(foldText);
    t = { raw: r, folded, joined: folded.join(SEPARATOR), byInitials: r.map((_, i) => byInitials(i)) };
    foldedTexts.set(record, t);
  }
  return t;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** A task's title, note, then its steps; titles and steps are short enough to be read by their initials, notes are not. */
const taskTexts = (t: Task) =>
  textsOf(t, () => [str(t.title), str(t.note), ...(Array.isArray(t.subtasks) ? t.subtasks.map((s) => str(s?.title)) : [])], (i) => i !== 1);

/** A day's log as the user keeps it (the generated text while none is kept), then its mood line. */
const logText = (d: DayLog): string => (str(d.finalSummary).trim() ? str(d.finalSummary) : str(d.autoSummary));
const logTexts = (d: DayLog) => textsOf(d, () => [logText(d), str(d.moodNote)], () => false);
const contentTexts = (r: Sticky | Note) => textsOf(r, () => [str(r.content)], () => true);

/**
 * The texts of every record of a list, in its order, worked out once per list: the lists are
 * replaced whenever a record changes, and a keystroke then walks plain arrays.
 */
function indexed<R extends object>(cache: WeakMap<readonly R[], Texts[]>, records: readonly R[], texts: (r: R) => Texts): Texts[] {
  let index = cache.get(records);
  if (!index) cache.set(records, (index = records.map(texts)));
  return index;
}
const taskIndex = new WeakMap<readonly Task[], Texts[]>();
const contentIndex = new WeakMap<readonly (Sticky | Note)[], Texts[]>();

/** The day records that are records, by date key, with their texts; once per `logs` object. */
interface LogIndex {
  keys: string[];
  texts: Texts[];
}
const logIndex = new WeakMap<Record<string, DayLog>, LogIndex>();

function logsIndexed(logs: Record<string, DayLog>): LogIndex {
  let index = logIndex.get(logs);
  if (!index) {
    const keys = Object.keys(logs).filter((key) => logs[key] && typeof logs[key] === "object");
    logIndex.set(logs, (index = { keys, texts: keys.map((key) => logTexts(logs[key])) }));
  }
  return index;
}

function initialsAt(t: Texts, i: number, fn: InitialsOf): Initials | null {
  if (!t.byInitials[i]) return null;
  if (t.initialsFn !== fn || !t.initials) {
    t.initialsFn = fn;
    t.initials = new Array(t.raw.length);
  }
  let read = t.initials[i];
  if (read === undefined) {
    const sets = initialsOfText(t.raw[i], fn);
    read = t.initials[i] = sets && { sets, single: sets.every((x) => x.length === 1) ? sets.join("") : null };
  }
  return read;
}

// --- matching ---------------------------------------------------------------------------------

interface Query {
  terms: string[];
  initials: InitialsOf | null;
}

/** Where the terms occur in text i: as written, and as initials where the text may be read so. */
function rangesIn(q: Query, t: Texts, i: number): Range[] {
  const ranges = termRanges(t.folded[i], q.terms);
  if (q.initials) {
    const read = initialsAt(t, i, q.initials);
    if (read) for (const term of q.terms) if (isInitialsTerm(term)) ranges.push(...initialsRanges(read.sets, term));
  }
  return ranges;
}

function termInText(q: Query, term: string, t: Texts, i: number): boolean {
  if (t.folded[i].includes(term)) return true;
  if (!q.initials || !isInitialsTerm(term)) return false;
  const read = initialsAt(t, i, q.initials);
  if (!read) return false;
  return read.single !== null ? read.single.includes(term) : initialsRanges(read.sets, term).length > 0;
}

/** Whether every term occurs in one of the texts, and whether one occurs in the first (the title); null when not found. */
function matches(q: Query, t: Texts): { inTitle: boolean } | null {
  for (const term of q.terms) {
    if (t.joined.includes(term)) continue;
    if (!q.initials || !isInitialsTerm(term)) return null;
    let found = false;
    for (let i = 0; i < t.raw.length && !found; i++) found = termInText(q, term, t, i);
    if (!found) return null;
  }
  return { inTitle: q.terms.some((term) => termInText(q, term, t, 0)) };
}

/** The first text after the title in which a term occurs, with its ranges. */
function firstDetail(q: Query, t: Texts): { index: number; ranges: Range[] } | null {
  for (let i = 1; i < t.raw.length; i++) {
    const ranges = rangesIn(q, t, i);
    if (ranges.length) return { index: i, ranges };
  }
  return null;
}

/**
 * The first `limit` items by `before` (stable for equal items), without sorting them all: a
 * query that finds most of a year's tasks needs its first six only.
 */
export function firstOf<T>(items: readonly T[], limit: number, before: (a: T, b: T) => boolean): T[] {
  const top: T[] = [];
  for (const item of items) {
    if (top.length === limit && !before(item, top[limit - 1])) continue;
    let at = Math.min(top.length, limit - 1);
    if (top.length < limit) top.push(item);
    while (at > 0 && before(item, top[at - 1])) {
      top[at] = top[at - 1];
      at--;
    }
    top[at] = item;
  }
  return top;
}

const whole = (text: string): Segment[] => (text ? [{ text, hit: false }] : []);
const labelled = (label: string, segments: Segment[]): Segment[] => [{ text: `${label} · `, hit: false }, ...segments];
const firstRange = (ranges: readonly Range[]): Range | null => (ranges.length ? [...ranges].sort((a, b) => a[0] - b[0])[0] : null);

// --- each kind ---------------------------------------------------------------------------------

function searchTasks(tasks: readonly Task[], q: Query, today: string, limit: number): SearchGroup {
  const found: { task: Task; inTitle: boolean; day: string; order: number }[] = [];
  const index = indexed(taskIndex, tasks, taskTexts);
  for (let order = 0; order < tasks.length; order++) {
    const m = matches(q, index[order]);
    if (m) found.push({ task: tasks[order], inTitle: m.inTitle, day: currentPlanDay(tasks[order]) ?? "", order });
  }
  // Matches in the title first, then the latest day first (undated last), then the newest.
  const shown = firstOf(found, limit, (a, b) => (a.inTitle !== b.inTitle ? a.inTitle : a.day !== b.day ? a.day > b.day : a.order > b.order));
  const hits = shown.map(({ task, day }): SearchHit => {
    const t = taskTexts(task);
    const detail = firstDetail(q, t);
    return {
      target: { kind: "task", id: task.id },
      title: snippet(t.raw[0], rangesIn(q, t, 0), 80),
      detail: detail && labelled(detail.index === 1 ? "备注" : "步骤", snippet(t.raw[detail.index], detail.ranges)),
      meta: [statusLook(task.status).label, shortDay(day, today) || "未排期"].join(" · "),
    };
  });
  return { kind: "task", label: KIND_LABELS.task, hits, total: found.length };
}

function searchLogs(logs: Record<string, DayLog>, q: Query, today: string, limit: number): SearchGroup {
  const index = logsIndexed(logs);
  const keys = index.keys.filter((_, i) => matches(q, index.texts[i]) !== null);
  const hits = firstOf(keys, limit, (a, b) => a > b).map((key): SearchHit => {
    const day = logs[key];
    const t = logTexts(day);
    const ranges = rangesIn(q, t, 0);
    const mood = ranges.length ? null : rangesIn(q, t, 1);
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
  const index = indexed<Sticky | Note>(contentIndex, records, contentTexts);
  const found = records.filter((_, i) => matches(q, index[i]) !== null);
  const hits = found.slice(0, limit).map((r): SearchHit => {
    const t = contentTexts(r);
    const ranges = rangesIn(q, t, 0);
    const target: SearchTarget = kind === "sticky" ? { kind, id: r.id, range: firstRange(ranges) } : { kind, id: r.id };
    return { target, title: snippet(t.raw[0], ranges, 60), detail: null, meta: meta(r) };
  });
  return { kind, label: KIND_LABELS[kind], hits, total: found.length };
}

/** "今天 09:30", "3月5日 14:02": when a sticky or a note was written. */
const instantDay = (at: unknown, today: string): string =>
  typeof at === "number" && Number.isFinite(at) ? `${shortDay(dateKey(at), today)} ${formatClock(at)}` : "";

/** A list in the order it is shown, worked out once per list (the lists are replaced, never changed in place). */
function ordered<T>(cache: WeakMap<readonly T[], T[]>, list: readonly T[], order: (l: readonly T[]) => T[]): T[] {
  let out = cache.get(list);
  if (!out) cache.set(list, (out = order(list)));
  return out;
}
const stickyOrder = new WeakMap<readonly Sticky[], Sticky[]>();
const noteOrder = new WeakMap<readonly Note[], Note[]>();
const newestFirst = (notes: readonly Note[]) => [...notes].sort((a, b) => b.createdAt - a.createdAt);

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
    sticky: searchContents("sticky", ordered(stickyOrder, state.stickies, displayOrder), q, limit("sticky"), (s) => (s.pinned ? "已钉住 · " : "") + instantDay(s.updatedAt, today)),
    note: searchContents("note", ordered(noteOrder, state.notes, newestFirst), q, limit("note"), (n) => instantDay(n.createdAt, today)),
  };
  return KINDS.map((k) => groups[k]).filter((g) => g.total > 0);
}

/** The shown hits of all groups in order: what the arrow keys move through. */
export function flatHits(groups: readonly SearchGroup[]): SearchHit[] {
  return groups.flatMap((g) => g.hits);
}

/**
 * Reads every record's texts ahead of the first keystroke (and their initials, once those can
 * be had), a slice at a time: `step` works until `more()` says stop and tells whether it is done.
 */
export function searchWarmer(state: Pick<AppState, "tasks" | "logs" | "stickies" | "notes">, initials: InitialsOf | null): { step: (more: () => boolean) => boolean } {
  const records: (() => Texts)[] = [
    ...state.tasks.map((t) => () => taskTexts(t)),
    ...Object.values(state.logs).filter((d) => d && typeof d === "object").map((d) => () => logTexts(d)),
    ...state.stickies.map((s) => () => contentTexts(s)),
    ...state.notes.map((n) => () => contentTexts(n)),
  ];
  let next = 0;
  return {
    step(more) {
      while (next < records.length && more()) {
        const t = records[next++]();
        if (initials) for (let i = 0; i < t.raw.length; i++) initialsAt(t, i, initials);
      }
      return next >= records.length;
    },
  };
}
