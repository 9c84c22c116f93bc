/** The settings view's rules: number fields, switches, the conversion and data summaries, backups. */

import type { ConfirmOptions } from "../../components/ConfirmDialog";
import type { AppState, Settings } from "../../state/document";
import { serializeState } from "../../state/serialize";
import { dailyPay, hourlyRate, hoursMakeSense, workHours } from "../../work/earnings/earnings";

export type NumberKey = "monthlySalary" | "workDaysPerMonth" | "workStartHour" | "workEndHour" | "waterEveryMin" | "standEveryMin";

const clampTo = (lo: number, hi: number) => (n: number) => Math.min(hi, Math.max(lo, n));
const roundedWithin = (lo: number, hi: number) => (n: number) => clampTo(lo, hi)(Math.round(n));

export interface NumberField {
  label: string;
  /** Bounds and step of the spinner arrows; they do not limit what is typed. */
  min?: number;
  max?: number;
  step: number;
  /** The field's own limits, applied after the shared rule. */
  clamp: (n: number) => number;
}

export const NUMBER_FIELDS: Record<NumberKey, NumberField> = {
  monthlySalary: { label: "月薪（元）", min: 0, step: 500, clamp: (n) => n },
  workDaysPerMonth: { label: "每月工作日", min: 1, max: 31, step: 0.25, clamp: (n) => Math.max(1, n) },
  workStartHour: { label: "上班时间（整点）", min: 0, max: 23, step: 1, clamp: roundedWithin(0, 23) },
  workEndHour: { label: "下班时间（整点）", min: 1, max: 24, step: 1, clamp: roundedWithin(1, 24) },
  waterEveryMin: { label: "喝水提醒（分钟）", min: 10, max: 240, step: 5, clamp: roundedWithin(10, 240) },
  standEveryMin: { label: "起身提醒（分钟）", min: 15, max: 240, step: 5, clamp: roundedWithin(15, 240) },
};

/**
 * The rule every number field shares: an empty field reads as 0; text that is not a finite
 * number (null: the input itself could not read it), or a negative number, keeps the previous
 * value; what remains goes through the field's clamp.
 */
export function numberFieldValue(key: NumberKey, text: string | null, previous: number): number {
  if (text === null) return previous;
  const trimmed = text.trim();
  const n = trimmed === "" ? 0 : Number(trimmed);
  if (!Number.isFinite(n) || n < 0) return previous;
  return NUMBER_FIELDS[key].clamp(n);
}

export type HourKey = "workStartHour" | "workEndHour";

export type HoursChange = { changes: Partial<Settings> } | { refused: string };

/**
 * A new start or end hour, taken only when the day still ends after it starts; otherwise the
 * hours stay as they were and the text says why. (A night shift across midnight is not a
 * working day here: the day records, overtime, reminders and pay all count within one date.)
 */
export function workHoursChange(s: Pick<Settings, HourKey>, key: HourKey, hour: number): HoursChange {
  const next = { workStartHour: s.workStartHour, workEndHour: s.workEndHour, [key]: hour };
  if (hoursMakeSense(next)) return { changes: { [key]: hour } };
  return { refused: `下班时间要晚于上班时间，这次没改（现在 ${s.workStartHour}:00 上班、${s.workEndHour}:00 下班）` };
}

export const SALARY_PRESETS = [
  { label: "6k", value: 6000 },
  { label: "8k", value: 8000 },
  { label: "12k", value: 12000 },
  { label: "20k", value: 20000 },
] as const;

export const PET_COLORS = [
  { value: "cream", label: "奶油" },
  { value: "mint", label: "薄荷" },
  { value: "pink", label: "樱花" },
  { value: "sky", label: "雾蓝" },
] as const;

/** The settings' row of moods, each with the name its tooltip shows. */
export const MOOD_ROW = [
  { mood: "idle", label: "平常" },
  { mood: "happy", label: "开心" },
  { mood: "thirsty", label: "口渴" },
  { mood: "tired", label: "累了" },
  { mood: "sleepy", label: "犯困" },
] as const;

/**
 * The texts of 开机自启与关闭方式: what × does and how to quit, told as it is on this desktop.
 * `tray` is whether a tray shows the icon (null: the host cannot tell, so it counts as shown).
 */
/** What the desktop-only facilities say in serve mode (the program in a browser tab, no desktop windows). */
export const SERVE_TEXTS = {
  close: "现在是在浏览器里用（服务模式）：关掉这个标签页不会退出程序，它还在后台跑，重新打开地址就回来了。",
  quit: "要真的关掉：点下面的「彻底退出程序」。",
  status: "服务模式：托盘、桌面桌宠和桌面卡片窗口只有桌面版才有；开机自启会在开机时启动桌面版。",
  deskPet: "服务模式没有桌面窗口，zi就待在这个页面的右下角，喝水久坐照样提醒。下面的开关管的是桌面版。",
  deskPetOn: "桌面版里叫到桌面 · 点我收走",
  deskPetOff: "桌面版里收起 · 点我叫出",
} as const;

/** `tryIt` is null where there is nothing to try (serve mode: no window to hide). */
export function closeTexts(hostPresent: boolean, tray: boolean | null, serve = false): { close: string; quit: string; status: string; tryIt: string | null } {
  if (serve) return { close: SERVE_TEXTS.close, quit: SERVE_TEXTS.quit, status: SERVE_TEXTS.status, tryIt: null };
  if (hostPresent && tray === false) {
    return {
      close: "这个桌面没有系统托盘，点窗口右上角的 × 会把主界面最小化到任务栏，不会藏起来。",
      quit: "要真的关掉：点下面的「彻底退出程序」。",
      status: "桌面版已就绪：开机自启、启动动画已生效；没找到系统托盘，关窗口改为最小化。",
      tryIt: "试一下最小化",
    };
  }
  return {
    close: "点窗口右上角的 × 不会退出，只会缩到右下角托盘继续陪你。",
    quit: "要真的关掉：右键托盘里的zi图标 → 退出禾苗助手。",
    status: hostPresent ? "桌面版已就绪：托盘、开机自启、启动动画都已生效。" : "现在跑在浏览器里，托盘与自启要打包成桌面版后才生效。",
    tryIt: "试一下缩到托盘",
  };
}

export type DeskCommand = "show_card_window" | "hide_card_window";

export interface SwitchOutcome {
  changes: Partial<Settings>;
  /** The command to send when the host is present. */
  command: DeskCommand;
}

export function toggleDeskCard(s: Pick<Settings, "deskCardEnabled">): SwitchOutcome {
  const on = !s.deskCardEnabled;
  return { changes: { deskCardEnabled: on }, command: on ? "show_card_window" : "hide_card_window" };
}

const money = (n: number) => `¥${n.toFixed(2)}`;

/** "换算结果": the pay per day, hour, minute and second and the line under them. */
export function payConversion(s: Pick<Settings, "monthlySalary" | "workDaysPerMonth" | "workStartHour" | "workEndHour">) {
  const daily = dailyPay(s);
  const hourly = hourlyRate(s);
  return {
    rows: [
      ["日薪", money(daily)],
      ["时薪", money(hourly)],
      ["每分钟", money(hourly / 60)],
      ["每秒", money(hourly / 3600)],
    ] as [string, string][],
    note: hoursMakeSense(s)
      ? `每天 ${workHours(s).toFixed(1)} 小时，按 ${s.workDaysPerMonth} 个工作日摊。`
      : `下班时间（${s.workEndHour}:00）没有晚于上班时间（${s.workStartHour}:00），改好作息才能按小时算。`,
  };
}

/** "当前数据": record counts and the size of the document as compact JSON. */
export function dataSummary(state: AppState): [string, string][] {
  return [
    ["任务", `${state.tasks.length} 条`],
    ["项目", `${state.projects.length} 个`],
    ["日志", `${Object.keys(state.logs).length} 天`],
    ["随手记", `${state.notes.length} 条`],
    ["番茄", `${state.sessions.length} 个`],
    ["体积", `${(serializeState(state).length / 1024).toFixed(1)} KB`],
  ];
}

/** A day record that holds anything the user made (not the empty record of a new day). */
const dayHasContent = (d: AppState["logs"][string]): boolean =>
  !!(d.finalSummary?.trim() || d.autoSummary?.trim() || d.moodNote?.trim() || d.clockIn || d.clockOut || d.energy);

/** The question before an import, naming what of the current document it replaces. */
export function importQuestion(state: AppState, fileName: string): ConfirmOptions {
  const counts: [number, string][] = [
    [state.tasks.length, "条任务"],
    [state.projects.length, "个项目"],
    [Object.values(state.logs).filter(dayHasContent).length, "天日志"],
    [Object.keys(state.weeklyLogs).length, "份周报"],
    [state.stickies.length, "张便利签"],
    [state.notes.length, "条随手记"],
  ];
  const held = counts.filter(([n]) => n > 0).map(([n, what]) => `${n} ${what}`);
  const what = held.length ? `现在的 ${held.join("、")}和全部设置` : "现在的全部设置";
  return {
    question: `用「${fileName}」替换现在的数据？`,
    detail: `${what}都会换成备份里的，导入后还能撤销。`,
    confirmLabel: "替换",
    cancelLabel: "先不导",
  };
}

/** The export's file name carries the current UTC date. */
export function backupName(now: number): string {
  return `禾苗助手备份-${new Date(now).toISOString().slice(0, 10)}.json`;
}

export function backupText(state: AppState): string {
  return JSON.stringify(state, null, 2);
}

export const NEXT_UP = ["· AI 日报（接大模型 API）", "· 证据卡 / 月度总结导出 PDF", "· 时间轴按项目自动归类", "· macOS 打包（.dmg）"];
