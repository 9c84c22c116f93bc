/** The state document: record shapes, defaults, identifiers and normalisation. */

import { dateKey } from "./dates";
import { asDue, type Due } from "./due";
import { asRepeatRule, asSeriesLink, type RepeatRule, type SeriesLink } from "./repeat";
import { normalizeBook, type SyncBook } from "./syncBook";

export type TaskStatus = "todo" | "doing" | "done" | "postponed";
export type Priority = 1 | 2 | 3;
export type ActivityCategory = "coding" | "design" | "doc" | "chat" | "meeting" | "browse" | "idle" | "other";
export type StickyColor = "green" | "lemon" | "pink" | "sky" | "cream";
export type PetColor = "cream" | "mint" | "pink" | "sky";
export type Theme = "light" | "dark";

export interface Subtask {
  id: string;
  title: string;
  done: boolean;
}

export interface Task {
  id: string;
  projectId: string | null;
  groupId: string | null;
  title: string;
  note: string;
  status: TaskStatus;
  priority: Priority;
  isTop3: boolean;
  planDate: string;
  estimateMin: number | null;
  spentMin: number;
  postponeCount: number;
  /**
   * The working days the task was postponed to, in order; the last is the day it is planned
   * for now. Missing in older documents, which means none.
   */
  postponedTo?: string[];
  /** The task's timer sessions and the sessions added by hand; missing in older documents. */
  entries?: TimeEntry[];
  createdAt: number;
  updatedAt: number;
  doneAt: number | null;
  subtasks: Subtask[];
  /** When it is due (due.ts); null or missing: never. */
  due?: Due | null;
  /** A repeating series' rule (repeat.ts): such a task is planned on no day itself. */
  repeat?: RepeatRule | null;
  /** An occurrence of a series: which one, and its day. */
  series?: SeriesLink | null;
}

export interface Project {
  id: string;
  name: string;
  color: string;
  archived: boolean;
  groupIds: string[];
  /** Written by earlier versions; converted into `groupIds` on load and never read. */
  groupId?: string | null;
}

export interface Group {
  id: string;
  name: string;
  color: string;
  order: number;
}

export interface TimeSlice {
  id: string;
  start: number;
  end: number;
  app: string;
  title: string;
  category: ActivityCategory;
  taskId: null;
}

/** How a stretch of timed work came about: the task timer, or added by hand (补一段). */
export type EntrySource = "timer" | "manual";

/**
 * A stretch of timed work on a task, kept in the task's record: the task timer records one each
 * time it is stopped. The task's `spentMin` follows what the user changes of them.
 */
export interface TimeEntry {
  id: string;
  start: number;
  end: number;
  source: EntrySource;
}

/** The user's correction of one piece of a sampled slice; a missing key leaves that part alone. */
export interface SlicePiece {
  category?: ActivityCategory;
  taskId?: string | null;
  projectId?: string | null;
  deleted?: boolean;
}

/**
 * The user's corrections of one sampled slice, kept by its id in the day record of the day it
 * starts on. It holds the slice as it was sampled, so that the corrected slice keeps counting
 * once the host has dropped it (after seven days) and on another computer.
 */
export interface SliceEdit {
  start: number;
  end: number;
  app: string;
  title: string;
  category: ActivityCategory;
  /** Where the slice is cut, ascending; a cut at `start` only parts it from the slice before. */
  cuts: number[];
  /** The corrections of each piece between the cuts, first to last. */
  pieces: SlicePiece[];
}

export interface DayLog {
  date: string;
  autoSummary: string;
  finalSummary: string;
  clockIn?: number | null;
  clockOut?: number | null;
  overtimeMin: number;
  energy?: number | null;
  moodNote: string;
  /** Corrections of the day's sampled slices, by slice id; missing in older documents. */
  sliceEdits?: Record<string, SliceEdit>;
}

export interface Note {
  id: string;
  content: string;
  taskId: string | null;
  createdAt: number;
}

export interface Sticky {
  id: string;
  content: string;
  color: StickyColor;
  pinned: boolean;
  createdAt: number;
  updatedAt: number;
}

export interface Running {
  taskId: string;
  startedAt: number;
}

export interface FocusSession {
  id: string;
  taskId: string | null;
  durationMin: number;
  startedAt: number;
  endedAt: number;
  interruptions: number;
}

/** One of the user's rules for filing programs: the program name or window title contains a text. */
export interface ActivityRule {
  field: "app" | "title";
  contains: string;
  category: Exclude<ActivityCategory, "idle">;
}

export interface Settings {
  ownerName: string;
  workStartHour: number;
  workEndHour: number;
  autoSummaryEnabled: boolean;
  monthlySalary: number;
  workDaysPerMonth: number;
  theme: Theme;
  cityName: string;
  cityLat: number;
  cityLon: number;
  petEnabled: boolean;
  petColor: PetColor;
  waterEveryMin: number;
  standEveryMin: number;
  waterRemindOn: boolean;
  standRemindOn: boolean;
  clockInRemind: boolean;
  clockOutRemind: boolean;
  deskPetEnabled: boolean;
  deskCardEnabled: boolean;
  deskCardShowSticky: boolean;
  deskCardShowPlan: boolean;
  deskCardOpacity: number;
  wallpaper: string | null;
  /** Idle detection: samples taken after `idleAfterMin` minutes without input record "idle". */
  idleDetect: boolean;
  idleAfterMin: number;
  /** The user's rules for filing programs, tested before the built-in table; the host applies them. */
  activityRules: ActivityRule[];
  /** Water and stand-up reminders only in the working hours of working days (holiday table). */
  remindWorkHoursOnly: boolean;
  /** 勿扰: no water or stand-up reminder from `quietFromHour` to `quietToHour` (may pass midnight). */
  quietHoursOn: boolean;
  quietFromHour: number;
  quietToHour: number;
}

/**
 * Which line of saves a stored text belongs to (one per installation's document) and how many
 * times it had been written then. Set by the persistence on every write, so the load can tell
 * which of two stored copies is the newer; documents from earlier versions have none.
 */
export interface Revision {
  series: string;
  count: number;
}

export interface AppState {
  tasks: Task[];
  projects: Project[];
  groups: Group[];
  slices: TimeSlice[];
  logs: Record<string, DayLog>;
  notes: Note[];
  stickies: Sticky[];
  running: Running | null;
  sessions: FocusSession[];
  weeklyLogs: Record<string, string>;
  settings: Settings;
  /** Filled by normalisation (null where missing); written last, see `Revision`. */
  revision?: Revision | null;
  /** What the cloud sync knows of each record (syncBook.ts); absent until the first change. */
  sync?: SyncBook;
}

export const STATE_KEYS = [
  "tasks", "projects", "groups", "slices", "logs", "notes",
  "stickies", "running", "sessions", "weeklyLogs", "settings", "revision",
] as const;

export const PALETTE = ["#6ba348", "#58ad7d", "#6ea6bf", "#cfa245", "#9bb45f", "#7fae8e"] as const;
export const DEFAULT_GROUP_COLOR = "#6ba348";
export const MAX_SESSIONS = 2000;

/** Settings of a brand-new document. */
export const NEW_SETTINGS: Readonly<Settings> = Object.freeze({
  ownerName: "",
  workStartHour: 9,
  workEndHour: 18,
  autoSummaryEnabled: true,
  monthlySalary: 0,
  workDaysPerMonth: 21.75,
  theme: "light",
  cityName: "乌鲁木齐",
  cityLat: 43.80096,
  cityLon: 87.60046,
  petEnabled: true,
  petColor: "mint",
  waterEveryMin: 45,
  standEveryMin: 60,
  waterRemindOn: true,
  standRemindOn: true,
  clockInRemind: true,
  clockOutRemind: true,
  deskPetEnabled: true,
  deskCardEnabled: true,
  deskCardShowSticky: true,
  deskCardShowPlan: true,
  deskCardOpacity: 0.95,
  wallpaper: null,
  idleDetect: false,
  idleAfterMin: 5,
  activityRules: [],
  remindWorkHoursOnly: true,
  quietHoursOn: false,
  quietFromHour: 12,
  quietToHour: 13,
});

/**
 * Settings filled in on load where a stored key is missing or null. They differ from a new
 * document's in `monthlySalary` (documents from before the salary setting assumed 12000) and in
 * `remindWorkHoursOnly`: a new document stores it on, so a stored document without the key was
 * written before the setting and keeps reminding at every hour as it always did.
 */
export const LOAD_SETTINGS: Readonly<Settings> = Object.freeze({ ...NEW_SETTINGS, monthlySalary: 12000, remindWorkHoursOnly: false });

export const SETTINGS_KEYS = Object.keys(NEW_SETTINGS) as (keyof Settings)[];

/** prefix + "_" + base-36 milliseconds + up to five random base-36 digits. */
export function newId(prefix = "id", now: number = Date.now()): string {
  return `${prefix}_${now.toString(36)}${Math.random().toString(36).slice(2, 7)}`;
}

export function createDayLog(key: string): DayLog {
  return {
    date: key,
    autoSummary: "",
    finalSummary: "",
    clockIn: null,
    clockOut: null,
    overtimeMin: 0,
    energy: null,
    moodNote: "",
  };
}

export function createDefaultState(now: number = Date.now()): AppState {
  const today = dateKey(now);
  return {
    tasks: [],
    projects: [],
    groups: [],
    slices: [],
    logs: { [today]: createDayLog(today) },
    notes: [],
    stickies: [],
    running: null,
    sessions: [],
    weeklyLogs: {},
    settings: { ...NEW_SETTINGS },
    revision: null,
  };
}

/** Raised when a stored value has the wrong kind to be a document at all. */
export class NormalizeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "NormalizeError";
  }
}

type Raw = Record<string, unknown>;

const isObject = (v: unknown): v is Raw => typeof v === "object" && v !== null && !Array.isArray(v);
const given = (v: unknown): boolean => v !== undefined && v !== null;
const or = <T>(v: unknown, fallback: T): T => (given(v) ? (v as T) : fallback);

/** The records of an array-valued key: missing or null gives [], any other non-array fails. */
function recordArray(raw: Raw, key: string, mustBeArray: boolean): unknown[] {
  const v = raw[key];
  if (!given(v)) return [];
  if (Array.isArray(v)) return v;
  if (mustBeArray) throw new NormalizeError(`state document: "${key}" is not an array`);
  return [];
}

const asRecord = (v: unknown): Raw => (isObject(v) ? v : {});

const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;
/** The date keys of a stored or pulled list; anything else (a missing list, a damaged entry) is dropped. */
export const dateKeys = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string" && DATE_KEY.test(x)) : []);

/**
 * Turns any parsed JSON value into a complete document. Fails on null and on `tasks`,
 * `projects`, `groups` or `stickies` present but not arrays; any other non-object value
 * gives a document of defaults.
 */
export function normalizeState(value: unknown, now: number = Date.now()): AppState {
  if (value === null || value === undefined) throw new NormalizeError("state document is null");
  const raw: Raw = isObject(value) ? value : {};

  const tasks = recordArray(raw, "tasks", true).map((t) => {
    const r = asRecord(t);
    return {
      ...r,
      groupId: or(r.groupId, null),
      subtasks: or(r.subtasks, []),
      note: or(r.note, ""),
      postponeCount: or(r.postponeCount, 0),
      postponedTo: dateKeys(r.postponedTo),
      entries: timeEntries(r.entries),
      spentMin: or(r.spentMin, 0),
      due: asDue(r.due),
      repeat: asRepeatRule(r.repeat),
      series: asSeriesLink(r.series),
    } as unknown as Task;
  });

  const projects = recordArray(raw, "projects", true).map((p) => {
    const r = asRecord(p);
    let groupIds: string[];
    if (Array.isArray(r.groupIds)) groupIds = r.groupIds as string[];
    else if (typeof r.groupId === "string" && r.groupId !== "") groupIds = [r.groupId];
    else groupIds = [];
    return { ...r, groupIds } as unknown as Project;
  });

  const groups = recordArray(raw, "groups", true).map((g, index) => {
    const r = asRecord(g);
    return { ...r, color: or(r.color, DEFAULT_GROUP_COLOR), order: or(r.order, index) } as unknown as Group;
  });

  const stickies = recordArray(raw, "stickies", true).map((s) => {
    const r = asRecord(s);
    return {
      ...r,
      color: or(r.color, "green"),
      pinned: or(r.pinned, false),
      createdAt: or(r.createdAt, now),
      updatedAt: or(r.updatedAt, now),
    } as unknown as Sticky;
  });

  // A missing `logs` takes the new document's default (today's empty day record); stored
  // logs are kept as they are, without an entry added for today.
  const storedLogs = given(raw.logs) ? asRecord(raw.logs) : { [dateKey(now)]: createDayLog(dateKey(now)) };
  const logs: Record<string, DayLog> = {};
  for (const [key, entry] of Object.entries(storedLogs)) {
    const r = asRecord(entry);
    logs[key] = {
      ...r,
      autoSummary: or(r.autoSummary, ""),
      finalSummary: or(r.finalSummary, ""),
      moodNote: or(r.moodNote, ""),
      overtimeMin: or(r.overtimeMin, 0),
      // Kept only where the day has them (checked), so that other day records stay as they were.
      ...(given(r.sliceEdits) ? { sliceEdits: sliceEdits(r.sliceEdits) } : {}),
    } as unknown as DayLog;
  }

  const storedSettings = asRecord(raw.settings);
  const settings = {} as Record<keyof Settings, unknown>;
  for (const key of SETTINGS_KEYS) settings[key] = or(storedSettings[key], LOAD_SETTINGS[key]);
  settings.activityRules = activityRules(settings.activityRules);
  settings.quietFromHour = hourOr(settings.quietFromHour, LOAD_SETTINGS.quietFromHour);
  settings.quietToHour = hourOr(settings.quietToHour, LOAD_SETTINGS.quietToHour);

  const doc: AppState = {
    tasks,
    projects,
    groups,
    slices: recordArray(raw, "slices", false) as TimeSlice[],
    logs,
    notes: recordArray(raw, "notes", false) as Note[],
    stickies,
    running: or(raw.running, null),
    sessions: recordArray(raw, "sessions", false) as FocusSession[],
    weeklyLogs: isObject(raw.weeklyLogs) ? (raw.weeklyLogs as Record<string, string>) : {},
    settings: settings as unknown as Settings,
    revision: asRevision(raw.revision),
  };
  if (given(raw.sync)) doc.sync = normalizeBook(raw.sync);
  return doc;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
/** A whole hour of the day, 0 to 23; anything else takes the fallback. */
const hourOr = (v: unknown, fallback: number): number => (Number.isInteger(v) && (v as number) >= 0 && (v as number) <= 23 ? (v as number) : fallback);
const idOrNull = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);
const SAMPLED_CATEGORIES: readonly string[] = ["coding", "design", "doc", "chat", "meeting", "browse", "other"];
const categoryOr = (v: unknown, fallback: ActivityCategory | undefined): ActivityCategory | undefined =>
  typeof v === "string" && (v === "idle" || SAMPLED_CATEGORIES.includes(v)) ? (v as ActivityCategory) : fallback;

/**
 * The well-formed entries of a stored or pulled list: an id, and a start before the end. Their
 * other fields are kept; an unknown source reads as by hand.
 */
export function timeEntries(v: unknown): TimeEntry[] {
  if (!Array.isArray(v)) return [];
  return v.filter((e): e is Raw => isObject(e) && typeof e.id === "string" && e.id !== "" && finite(e.start) && finite(e.end) && e.start < e.end).map((e) => ({
    ...e,
    id: e.id as string,
    start: e.start as number,
    end: e.end as number,
    source: e.source === "timer" ? "timer" : "manual",
  }));
}

function slicePiece(v: unknown): SlicePiece {
  const r = asRecord(v);
  const piece: SlicePiece = {};
  const category = categoryOr(r.category, undefined);
  if (category) piece.category = category;
  if ("taskId" in r) piece.taskId = idOrNull(r.taskId);
  if ("projectId" in r) piece.projectId = idOrNull(r.projectId);
  if (r.deleted === true) piece.deleted = true;
  return piece;
}

/**
 * The well-formed slice corrections of a stored or pulled object: the sampled span, ascending
 * cuts inside it and one piece per stretch between them. A record that does not add up is dropped.
 */
export function sliceEdits(v: unknown): Record<string, SliceEdit> {
  const out: Record<string, SliceEdit> = {};
  if (!isObject(v)) return out;
  for (const [id, value] of Object.entries(v)) {
    const r = asRecord(value);
    if (!finite(r.start) || !finite(r.end) || r.start > r.end || !Array.isArray(r.cuts) || !Array.isArray(r.pieces)) continue;
    const start = r.start;
    const end = r.end;
    const cuts = r.cuts as unknown[];
    if (!cuts.every((c, i) => finite(c) && c >= start && c < end && (i === 0 || c > (cuts[i - 1] as number)))) continue;
    const inside = (cuts as number[]).filter((c) => c > start).length;
    if (r.pieces.length !== inside + 1) continue;
    out[id] = {
      start,
      end,
      app: typeof r.app === "string" ? r.app : "",
      title: typeof r.title === "string" ? r.title : "",
      category: categoryOr(r.category, "other") as ActivityCategory,
      cuts: cuts as number[],
      pieces: r.pieces.map(slicePiece),
    };
  }
  return out;
}

/** The well-formed rules of a stored list, fragments trimmed; empty ones are dropped. */
export function activityRules(v: unknown): ActivityRule[] {
  if (!Array.isArray(v)) return [];
  const rules: ActivityRule[] = [];
  for (const x of v) {
    const r = asRecord(x);
    const contains = typeof r.contains === "string" ? r.contains.trim() : "";
    const category = categoryOr(r.category, undefined);
    if ((r.field !== "app" && r.field !== "title") || contains === "" || !category || category === "idle") continue;
    rules.push({ field: r.field, contains, category });
  }
  return rules;
}

/** A stored revision when it is well formed, else null. */
export function asRevision(value: unknown): Revision | null {
  if (!isObject(value)) return null;
  const { series, count } = value;
  return typeof series === "string" && series !== "" && Number.isSafeInteger(count) && (count as number) >= 0
    ? { series, count: count as number }
    : null;
}
