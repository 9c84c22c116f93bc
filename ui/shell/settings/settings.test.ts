import { describe, expect, it, vi } from "vitest";
import { createDefaultState, normalizeState, NEW_SETTINGS, type AppState } from "../../state/document";
import { operations } from "../../state/operations";
import { checkBackupSize, checkBackupText, MAX_BACKUP_BYTES } from "./backupCheck";
import { exportBackup, importBackup, quitApp, readAutostart, switchAutostart } from "./settingsActions";
import { backupName, closeTexts, dataSummary, importQuestion, numberFieldValue, payConversion, toggleDeskCard, workHoursChange, type NumberKey } from "./settingsRules";

const NOW = new Date(2026, 2, 5, 9, 0).getTime();

describe("number fields", () => {
  const cases: [NumberKey, string | null, number, number][] = [
    ["workStartHour", "25", 9, 23],
    ["workStartHour", "7.6", 9, 8],
    ["workStartHour", "", 9, 0],
    ["workEndHour", "", 18, 1],
    ["workEndHour", "30", 18, 24],
    ["workEndHour", "0", 18, 1],
    ["waterEveryMin", "3", 45, 10],
    ["waterEveryMin", "242", 45, 240],
    ["waterEveryMin", "47", 45, 47],
    ["waterEveryMin", "47.4", 45, 47],
    ["standEveryMin", "10", 60, 15],
    ["standEveryMin", "241", 60, 240],
    ["monthlySalary", "-5", 12000, 12000],
    ["monthlySalary", "abc", 12000, 12000],
    ["monthlySalary", null, 12000, 12000],
    ["monthlySalary", "Infinity", 12000, 12000],
    ["monthlySalary", "", 12000, 0],
    ["monthlySalary", " 8500 ", 12000, 8500],
    ["monthlySalary", "1e3", 12000, 1000],
    ["workDaysPerMonth", "0", 21.75, 1],
    ["workDaysPerMonth", "0.5", 21.75, 1],
    ["workDaysPerMonth", "22.5", 21.75, 22.5],
    ["workDaysPerMonth", "40", 21.75, 40],
  ];
  it.each(cases)("%s: typing %j over %d stores %d", (key, text, previous, stored) => {
    expect(numberFieldValue(key, text, previous)).toBe(stored);
  });
});

describe("working hours", () => {
  const HOURS = { workStartHour: 9, workEndHour: 18 };
  it.each([
    ["workEndHour", 8, false],
    ["workEndHour", 9, false],
    ["workEndHour", 10, true],
    ["workEndHour", 24, true],
    ["workStartHour", 18, false],
    ["workStartHour", 23, false],
    ["workStartHour", 17, true],
    ["workStartHour", 0, true],
  ] as const)("%s %d after 9 to 18: taken %s", (key, hour, taken) => {
    const outcome = workHoursChange(HOURS, key, hour);
    if (taken) expect(outcome).toEqual({ changes: { [key]: hour } });
    else expect(outcome).toEqual({ refused: "下班时间要晚于上班时间，这次没改（现在 9:00 上班、18:00 下班）" });
  });
});

describe("desk card switch", () => {
  it("the card switch flips the setting and names the command", () => {
    expect(toggleDeskCard({ deskCardEnabled: true })).toEqual({ changes: { deskCardEnabled: false }, command: "hide_card_window" });
    expect(toggleDeskCard({ deskCardEnabled: false })).toEqual({ changes: { deskCardEnabled: true }, command: "show_card_window" });
  });
});

describe("right column", () => {
  it("converts the salary into pay per day, hour, minute and second", () => {
    const pay = payConversion({ monthlySalary: 12000, workDaysPerMonth: 21.75, workStartHour: 9, workEndHour: 18 });
    expect(pay.rows).toEqual([["日薪", "¥551.72"], ["时薪", "¥61.30"], ["每分钟", "¥1.02"], ["每秒", "¥0.02"]]);
    expect(pay.note).toBe("每天 9.0 小时，按 21.75 个工作日摊。");
  });

  it.each([
    ["an end before the start", 9, 8],
    ["an end equal to the start", 9, 9],
  ])("with stored hours of %s counts no hourly pay and no negative day", (_name, workStartHour, workEndHour) => {
    const pay = payConversion({ monthlySalary: 3000, workDaysPerMonth: 0, workStartHour, workEndHour });
    expect(pay.rows).toEqual([["日薪", "¥3000.00"], ["时薪", "¥0.00"], ["每分钟", "¥0.00"], ["每秒", "¥0.00"]]);
    expect(pay.note).toBe(`下班时间（${workEndHour}:00）没有晚于上班时间（${workStartHour}:00），改好作息才能按小时算。`);
  });

  it("counts the records and sizes the compact document", () => {
    const s = createDefaultState(NOW);
    const state: AppState = { ...s, notes: [{ id: "n1", content: "x", taskId: null, createdAt: NOW }], logs: { ...s.logs, "2026-03-04": s.logs["2026-03-05"] } };
    const rows = Object.fromEntries(dataSummary(state));
    expect(rows).toMatchObject({ 任务: "0 条", 项目: "0 个", 日志: "2 天", 随手记: "1 条", 番茄: "0 个" });
    expect(rows["体积"]).toBe(`${(JSON.stringify(state).length / 1024).toFixed(1)} KB`);
  });

  it("asks before an import, naming what it replaces", () => {
    const s = createDefaultState(NOW);
    expect(importQuestion(s, "备份.json")).toEqual({
      question: "用「备份.json」替换现在的数据？", detail: "现在的全部设置都会换成备份里的，导入后还能撤销。", confirmLabel: "替换", cancelLabel: "先不导",
    });
    const held: AppState = {
      ...s,
      tasks: normalizeState({ tasks: [task(), task({ id: "t2" })] }).tasks,
      logs: { ...s.logs, "2026-03-04": { ...s.logs["2026-03-05"], date: "2026-03-04", finalSummary: "写了" } },
      stickies: [{ id: "st1", content: "x", color: "green", pinned: false, createdAt: NOW, updatedAt: NOW }],
    };
    // Today's empty day record is no log of the user's.
    expect(importQuestion(held, "备份.json").detail).toBe("现在的 2 条任务、1 天日志、1 张便利签和全部设置都会换成备份里的，导入后还能撤销。");
  });

  it("names the backup with the UTC date", () => {
    // 00:30 on 6 March in UTC+8 is still 5 March in UTC.
    expect(backupName(Date.UTC(2026, 2, 5, 16, 30))).toBe("禾苗助手备份-2026-03-05.json");
  });
});

const task = (over: Record<string, unknown> = {}) => ({ id: "t1", title: "写方案", status: "todo", priority: 2, planDate: "2026-03-05", ...over });

describe("backup check", () => {
  it("accepts the program's own export and a bare document with only tasks", () => {
    const state = createDefaultState(NOW);
    const full = { ...state, tasks: [{ ...task(), projectId: null, groupId: null, note: "", isTop3: false, estimateMin: null, spentMin: 3, postponeCount: 0, createdAt: NOW, updatedAt: NOW, doneAt: null, subtasks: [{ id: "s", title: "a", done: false }] }] };
    expect(checkBackupText(JSON.stringify(full, null, 2))).toEqual({ ok: true });
    expect(checkBackupText('{"tasks":[]}')).toEqual({ ok: true });
    // Fields the load fills in may be missing or null.
    expect(checkBackupText(JSON.stringify({ tasks: [task({ note: null, subtasks: null })], stickies: [{ id: "s", content: "x", color: null }], settings: { theme: null } }))).toEqual({ ok: true });
  });

  const refused: [string, string, string][] = [
    ["not JSON", "{tasks:", "不是 JSON 文件"],
    ["JSON null", "null", "文件里不是一份数据"],
    ["an array", "[]", "文件里不是一份数据"],
    ["no tasks", '{"projects":[]}', "缺少任务列表（tasks）"],
    ["tasks an object", '{"tasks":{}}', "缺少任务列表（tasks）"],
    ["a task that is a text", '{"tasks":["写方案"]}', "第 1 条任务不是一条记录"],
    ["a task without id", JSON.stringify({ tasks: [task(), task({ id: undefined })] }), "第 2 条任务的 id 缺失或类型不对"],
    ["a task with a numeric title", JSON.stringify({ tasks: [task({ title: 5 })] }), "第 1 条任务的 title 缺失或类型不对"],
    ["an unknown status", JSON.stringify({ tasks: [task({ status: "later" })] }), "第 1 条任务的 status 缺失或类型不对"],
    ["spent minutes as text", JSON.stringify({ tasks: [task({ spentMin: "12" })] }), "第 1 条任务的 spentMin 缺失或类型不对"],
    ["a broken subtask", JSON.stringify({ tasks: [task({ subtasks: [{ id: "s" }] })] }), "第 1 条任务的 subtasks 缺失或类型不对"],
    ["notes not a list", JSON.stringify({ tasks: [], notes: "x" }), "随手记（notes）不是列表"],
    ["a sticky of an unknown colour", JSON.stringify({ tasks: [], stickies: [{ id: "s", content: "x", color: "red" }] }), "第 1 条便利签的 color 缺失或类型不对"],
    ["a project without a name", JSON.stringify({ tasks: [], projects: [{ id: "p" }] }), "第 1 条项目的 name 缺失或类型不对"],
    ["a day log that is a number", JSON.stringify({ tasks: [], logs: { "2026-03-05": 1 } }), "2026-03-05 的日志不是一条记录"],
    ["a clock-in as text", JSON.stringify({ tasks: [], logs: { "2026-03-05": { clockIn: "09:00" } } }), "2026-03-05 的日志的 clockIn 类型不对"],
    ["a running timer without task", JSON.stringify({ tasks: [], running: { startedAt: 1 } }), "正在计时的任务（running）不完整"],
    ["a salary as text", JSON.stringify({ tasks: [], settings: { monthlySalary: "8000" } }), "设置 monthlySalary 的值不对"],
    ["an unknown theme", JSON.stringify({ tasks: [], settings: { theme: "blue" } }), "设置 theme 的值不对"],
    ["a session without its span", JSON.stringify({ tasks: [task({ entries: [{ id: "e", start: 1 }] })] }), "第 1 条任务的 entries 缺失或类型不对"],
    ["slice corrections as a list", JSON.stringify({ tasks: [], logs: { "2026-03-05": { sliceEdits: [] } } }), "2026-03-05 的日志的 sliceEdits 类型不对"],
    ["program rules as text", JSON.stringify({ tasks: [], settings: { activityRules: "code=编码" } }), "设置 activityRules 的值不对"],
  ];
  it.each(refused)("refuses %s", (_name, text, reason) => {
    expect(checkBackupText(text)).toEqual({ ok: false, reason });
  });

  it("refuses a file too large to be a backup before reading it", () => {
    expect(checkBackupSize(MAX_BACKUP_BYTES)).toEqual({ ok: true });
    expect(checkBackupSize(50 * 1048576)).toEqual({ ok: false, reason: "文件有 50.0 MB，备份不会这么大（上限 20 MB）" });
  });
});

describe("data actions", () => {
  const file = (content: string, size = content.length) => ({ size, text: vi.fn(async () => content) });

  it("imports a valid backup (as the host exports it, with a byte-order mark) through importState, settings included", async () => {
    const before = createDefaultState(NOW);
    const saved = { ...createDefaultState(NOW), settings: { ...NEW_SETTINGS, theme: "dark", monthlySalary: 8000 } };
    let doc = before;
    const importState = (text: string) => {
      const out = operations.importState(doc, { now: NOW, newId: () => "x" }, text);
      doc = out.state;
      return out.result;
    };
    expect(await importBackup(file("\uFEFF" + JSON.stringify(saved, null, 2)), importState)).toEqual({ text: "导入成功，数据已替换" });
    expect(doc.settings).toMatchObject({ theme: "dark", monthlySalary: 8000 });
  });

  it("refuses bad files without calling importState, naming why", async () => {
    const importState = vi.fn(() => true);
    expect(await importBackup(file('{"projects":[]}'), importState)).toEqual({ text: "导入失败，文件格式不对", detail: "缺少任务列表（tasks）", failed: true });
    const big = file("", 50 * 1048576);
    expect((await importBackup(big, importState)).text).toBe("导入失败，文件格式不对");
    expect(big.text).not.toHaveBeenCalled();
    expect(importState).not.toHaveBeenCalled();
  });

  it("exports the indented document, to the host's path or as a download", async () => {
    const state = createDefaultState(NOW);
    const exportFile = vi.fn(async () => ({ path: "/data/导出/禾苗助手备份-2026-03-05.json" }));
    const when = Date.UTC(2026, 2, 5, 3);
    expect(await exportBackup({ exportFile }, state, when)).toEqual({ text: "已导出到：/data/导出/禾苗助手备份-2026-03-05.json" });
    expect(exportFile).toHaveBeenCalledWith("禾苗助手备份-2026-03-05.json", JSON.stringify(state, null, 2));
    expect(normalizeState(JSON.parse((exportFile.mock.calls[0] as unknown as [string, string])[1]), NOW)).toEqual(state);
    expect(await exportBackup({ exportFile: async () => ({ path: null }) }, state, when)).toEqual({ text: "已下载：禾苗助手备份-2026-03-05.json" });
  });

  it("start-at-login shows what the platform reports after switching, and off on failure", async () => {
    const platform = { on: false };
    const h = { present: true, autostartGet: vi.fn(async () => platform.on), autostartSet: vi.fn(async (on: boolean) => void (platform.on = on)) };
    expect(await readAutostart(h)).toBe(false);
    expect(await switchAutostart(h, true)).toEqual({ on: true, line: { text: "开机自启已开启" } });
    // A platform that refuses to switch: the view shows what it reports.
    const stuck = { ...h, autostartSet: vi.fn(async () => {}) };
    expect(await switchAutostart(stuck, false)).toEqual({ on: true, line: { text: "开机自启已开启" } });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const broken = { present: true, autostartGet: vi.fn(async () => Promise.reject(new Error("no session bus"))), autostartSet: vi.fn(async () => Promise.reject(new Error("denied"))) };
    expect(await switchAutostart(broken, true)).toEqual({ on: false, line: { text: "开机自启已关闭" } });
    expect(warn.mock.calls.every(([first]) => String(first).startsWith("[autostart]"))).toBe(true);
    warn.mockRestore();
    expect(await readAutostart({ ...h, present: false })).toBe(false);
  });

  it("quits only after the pending save reached the host", async () => {
    const order: string[] = [];
    let release!: () => void;
    const flush = () => new Promise<void>((r) => (release = () => (order.push("saved"), r())));
    const command = vi.fn(async (name: string) => void order.push(name));
    const quitting = quitApp({ command } as never, flush);
    await Promise.resolve();
    expect(command).not.toHaveBeenCalled();
    release();
    await quitting;
    expect(order).toEqual(["saved", "quit_app"]);
  });
});

describe("what × does, as it is on this desktop", () => {
  it.each([
    { what: "a desktop with a tray", host: true, tray: true, status: "桌面版已就绪：托盘、开机自启、启动动画都已生效。", tryIt: "试一下缩到托盘" },
    { what: "a host that cannot tell counts as one with a tray", host: true, tray: null, status: "桌面版已就绪：托盘、开机自启、启动动画都已生效。", tryIt: "试一下缩到托盘" },
    { what: "a desktop without a tray minimises", host: true, tray: false, status: "桌面版已就绪：开机自启、启动动画已生效；没找到系统托盘，关窗口改为最小化。", tryIt: "试一下最小化" },
    { what: "the browser", host: false, tray: null, status: "现在跑在浏览器里，托盘与自启要打包成桌面版后才生效。", tryIt: "试一下缩到托盘" },
    { what: "serve mode offers nothing to hide and says what is desktop-only", host: true, tray: null, serve: true, status: "服务模式：托盘、桌面桌宠和桌面卡片窗口只有桌面版才有；开机自启会在开机时启动桌面版。", tryIt: null },
  ])("$what", ({ host, tray, serve, status, tryIt }) => {
    const t = closeTexts(host, tray, serve);
    expect(t.status).toBe(status);
    expect(t.tryIt).toBe(tryIt);
    expect(t.close.includes("最小化")).toBe(tray === false && host);
  });
});
