/**
 * Checks a backup file before it replaces the document. Loading fills in what is missing
 * (empty notes, default colours, settings left out); it cannot make up a record's identity or
 * its text, nor fix a value of the wrong kind. A file with such a record is refused whole, so
 * an import never leaves half a document or a record the views cannot draw.
 */

import { NEW_SETTINGS, type Settings } from "../../state/document";

/** A state document of a real user stays far below this; a larger file is not a backup. */
export const MAX_BACKUP_BYTES = 20 * 1024 * 1024;

export type BackupCheck = { ok: true } | { ok: false; reason: string };

type Rule = (v: unknown) => boolean;

const text: Rule = (v) => typeof v === "string";
const id: Rule = (v) => typeof v === "string" && v !== "";
const num: Rule = (v) => typeof v === "number" && Number.isFinite(v);
const bool: Rule = (v) => typeof v === "boolean";
const orNull = (r: Rule): Rule => (v) => v === null || r(v);
const oneOf = (...values: unknown[]): Rule => (v) => values.includes(v);
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const arrayOf = (r: Rule): Rule => (v) => Array.isArray(v) && v.every(r);
const recordOf = (fields: Record<string, Rule>): Rule => (v) => isObject(v) && Object.entries(fields).every(([k, r]) => r(v[k]));

interface RecordShape {
  what: string;
  /** Fields every record must carry. */
  required: Record<string, Rule>;
  /** Fields checked only when present (undefined is always accepted). */
  optional: Record<string, Rule>;
}

const SHAPES: Record<"tasks" | "projects" | "groups" | "stickies" | "notes" | "sessions" | "slices", RecordShape> = {
  tasks: {
    what: "任务",
    required: { id, title: text, status: oneOf("todo", "doing", "done", "postponed"), priority: oneOf(1, 2, 3) },
    optional: {
      projectId: orNull(text), groupId: orNull(text), note: orNull(text), isTop3: bool, planDate: orNull(text),
      estimateMin: orNull(num), spentMin: orNull(num), postponeCount: orNull(num), createdAt: num, updatedAt: num,
      doneAt: orNull(num), subtasks: orNull(arrayOf(recordOf({ id, title: text, done: bool }))),
      entries: orNull(arrayOf(recordOf({ id, start: num, end: num }))),
    },
  },
  projects: {
    what: "项目",
    required: { id, name: text },
    optional: { color: text, archived: bool, groupIds: arrayOf(text), groupId: orNull(text) },
  },
  groups: { what: "分类", required: { id, name: text }, optional: { color: orNull(text), order: orNull(num) } },
  stickies: {
    what: "便利签",
    required: { id, content: text },
    optional: { color: orNull(oneOf("green", "lemon", "pink", "sky", "cream")), pinned: orNull(bool), createdAt: orNull(num), updatedAt: orNull(num) },
  },
  notes: { what: "随手记", required: { id, content: text }, optional: { taskId: orNull(text), createdAt: num } },
  sessions: {
    what: "番茄记录",
    required: { id, durationMin: num, startedAt: num },
    optional: { taskId: orNull(text), endedAt: num, interruptions: num },
  },
  slices: { what: "时间片", required: { start: num, end: num }, optional: { id: text, app: text, title: text, category: text } },
};

const LOG_FIELDS: Record<string, Rule> = {
  date: text, autoSummary: orNull(text), finalSummary: orNull(text), clockIn: orNull(num), clockOut: orNull(num),
  overtimeMin: orNull(num), energy: orNull(num), moodNote: orNull(text),
  sliceEdits: orNull((v) => isObject(v) && Object.values(v).every(recordOf({ start: num, end: num, cuts: arrayOf(num), pieces: arrayOf(isObject) }))),
};

const SETTING_CHOICES: Partial<Record<keyof Settings, Rule>> = {
  theme: oneOf("light", "dark"),
  petColor: oneOf("cream", "mint", "pink", "sky"),
  wallpaper: text,
  activityRules: arrayOf(recordOf({ field: oneOf("app", "title"), contains: text, category: text })),
};

function settingRule(key: keyof Settings): Rule {
  const choice = SETTING_CHOICES[key];
  if (choice) return choice;
  const kind = typeof NEW_SETTINGS[key];
  return kind === "number" ? num : kind === "boolean" ? bool : text;
}

const refuse = (reason: string): BackupCheck => ({ ok: false, reason });

function badField(record: Record<string, unknown>, shape: RecordShape): string | null {
  for (const [key, rule] of Object.entries(shape.required)) if (!rule(record[key])) return key;
  for (const [key, rule] of Object.entries(shape.optional)) if (record[key] !== undefined && !rule(record[key])) return key;
  return null;
}

/** Checks the parsed content of a backup; the first problem found is named. */
export function checkBackupValue(value: unknown): BackupCheck {
  if (!isObject(value)) return refuse("文件里不是一份数据");
  if (!Array.isArray(value.tasks)) return refuse("缺少任务列表（tasks）");

  for (const [key, shape] of Object.entries(SHAPES)) {
    const list = value[key];
    if (list === undefined || list === null) continue;
    if (!Array.isArray(list)) return refuse(`${shape.what}（${key}）不是列表`);
    for (let i = 0; i < list.length; i++) {
      const record = list[i];
      if (!isObject(record)) return refuse(`第 ${i + 1} 条${shape.what}不是一条记录`);
      const field = badField(record, shape);
      if (field) return refuse(`第 ${i + 1} 条${shape.what}的 ${field} 缺失或类型不对`);
    }
  }

  if (value.logs !== undefined && value.logs !== null) {
    if (!isObject(value.logs)) return refuse("日志（logs）不是按日期存的记录");
    for (const [date, log] of Object.entries(value.logs)) {
      if (!isObject(log)) return refuse(`${date} 的日志不是一条记录`);
      const field = Object.keys(LOG_FIELDS).find((k) => log[k] !== undefined && !LOG_FIELDS[k](log[k]));
      if (field) return refuse(`${date} 的日志的 ${field} 类型不对`);
    }
  }

  if (value.weeklyLogs !== undefined && value.weeklyLogs !== null) {
    if (!isObject(value.weeklyLogs) || !Object.values(value.weeklyLogs).every(text)) return refuse("周报（weeklyLogs）不是按周存的文字");
  }

  if (value.running !== undefined && value.running !== null) {
    const r = value.running;
    if (!isObject(r) || !id(r.taskId) || !num(r.startedAt)) return refuse("正在计时的任务（running）不完整");
  }

  if (value.settings !== undefined && value.settings !== null) {
    if (!isObject(value.settings)) return refuse("设置（settings）不是一条记录");
    const settings = value.settings;
    const key = (Object.keys(NEW_SETTINGS) as (keyof Settings)[]).find((k) => settings[k] !== undefined && settings[k] !== null && !settingRule(k)(settings[k]));
    if (key) return refuse(`设置 ${key} 的值不对`);
  }
  return { ok: true };
}

/** Checks a backup's text: it must be JSON, and its content must pass `checkBackupValue`. */
export function checkBackupText(content: string): BackupCheck {
  let value: unknown;
  try {
    value = JSON.parse(content);
  } catch {
    return refuse("不是 JSON 文件");
  }
  return checkBackupValue(value);
}

/** Refuses a file too large to be a backup before it is read. */
export function checkBackupSize(bytes: number): BackupCheck {
  if (bytes <= MAX_BACKUP_BYTES) return { ok: true };
  return refuse(`文件有 ${(bytes / 1048576).toFixed(1)} MB，备份不会这么大（上限 ${MAX_BACKUP_BYTES / 1048576} MB）`);
}
