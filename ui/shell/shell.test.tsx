import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderToStaticMarkup } from "react-dom/server";
import { createDefaultState, type AppState } from "../state/document";
import { headerModel } from "./headerModel";
import { shouldTakeOver } from "./links";
import { quickNoteKey } from "./MainShell";
import { flushWhenHidden } from "./saveFlush";
import { saveProblemText } from "./saveProblem";
import { SECTIONS } from "./sections";
import { ShellFrame, type ShellFrameProps } from "./ShellFrame";
import { StoreContext } from "../components/useStore";
import { Store } from "../state/store";

const at = (h: number, m = 0, s = 0) => new Date(2026, 2, 5, h, m, s).getTime();

function withRunning(): AppState {
  const s = createDefaultState(at(9));
  return {
    ...s,
    tasks: [{ id: "t1", projectId: null, groupId: null, title: "写方案", note: "", status: "doing", priority: 2, isTop3: false, planDate: "2026-03-05", estimateMin: null, spentMin: 0, postponeCount: 0, createdAt: 0, updatedAt: 0, doneAt: null, subtasks: [] }],
    running: { taskId: "t1", startedAt: at(9, 0) },
  };
}

describe("header", () => {
  it("counts down to the end hour, then shows the overrun", () => {
    const s = createDefaultState(at(9));
    expect(headerModel(s, at(16, 30, 15)).countdown).toEqual({ text: "距下班 01:29:45", overrun: false });
    expect(headerModel(s, at(18, 0, 0)).countdown).toEqual({ text: "已超时 0 分钟", overrun: true });
    expect(headerModel(s, at(19, 5, 10)).countdown).toEqual({ text: "已超时 1 小时 5 分", overrun: true });
  });

  it("stops counting once today is clocked out and shows the clock-out time", () => {
    const s = createDefaultState(at(9));
    const day = (clockOut: number, overtimeMin: number) => ({ ...s, logs: { "2026-03-05": { ...s.logs["2026-03-05"], clockIn: at(9), clockOut, overtimeMin } } });
    expect(headerModel(day(at(18, 3), 3), at(18, 5)).countdown).toEqual({ text: "下班 18:03 · 加班 3 分", overrun: false });
    expect(headerModel(day(at(17, 30), 0), at(17, 40)).countdown).toEqual({ text: "下班 17:30", overrun: false });
    // Yesterday's clock-out does not stop today's count.
    expect(headerModel(day(at(18, 3), 3), at(18, 5) + 86_400_000).countdown).toEqual({ text: "已超时 5 分钟", overrun: true });
  });

  it("with an end hour of 24 counts down to midnight", () => {
    const s = { ...createDefaultState(at(9)), settings: { ...createDefaultState(at(9)).settings, workEndHour: 24 } };
    expect(headerModel(s, at(23, 59, 59)).countdown).toEqual({ text: "距下班 00:00:01", overrun: false });
  });

  it("shows the running task with its elapsed time, the date, the clock and the clock-in", () => {
    const s = withRunning();
    const m = headerModel({ ...s, logs: { "2026-03-05": { ...s.logs["2026-03-05"], clockIn: at(8, 57) } } }, at(10, 2, 3));
    expect(m).toMatchObject({ date: "3月5日 周四", clock: "10:02", running: { title: "写方案", elapsed: "01:02:03" }, clockedInAt: "08:57" });
    expect(headerModel({ ...s, tasks: [] }, at(10)).running).toBeNull();
  });
});

describe("a save that did not reach the database", () => {
  it.each([
    ["HTTP 403 forbidden", /把程序新给出的地址粘到地址栏/, ""],
    ["Failed to fetch", /连不上禾苗助手程序/, ""],
    ["写入失败：No space left on device", /过一会儿会自己再存一次/, "写入失败：磁盘空间不够了"],
    ["attempt to write a readonly database", /过一会儿会自己再存一次/, "没有权限写入，文件夹可能是只读的"],
    ["no config dir", /过一会儿会自己再存一次/, "找不到要用的文件或文件夹"],
  ])("%s: says what to do, and the cause in Chinese", (error, advice, detail) => {
    const t = saveProblemText({ error });
    expect(t.title).toBe("没保存上…");
    expect(t.text).toMatch(advice);
    expect(t.detail).toBe(detail);
  });
});

describe("shortcuts and links", () => {
  it("Ctrl+K and ⌘+K open the quick note, Escape closes it", () => {
    expect(quickNoteKey({ key: "k", ctrlKey: true, metaKey: false })).toBe("open");
    expect(quickNoteKey({ key: "K", ctrlKey: false, metaKey: true })).toBe("open");
    expect(quickNoteKey({ key: "k", ctrlKey: false, metaKey: false })).toBeNull();
    expect(quickNoteKey({ key: "Escape", ctrlKey: false, metaKey: false })).toBe("close");
  });

  it("takes over plain clicks on outside links that open a new window", () => {
    const click = { button: 0, defaultPrevented: false, metaKey: false, altKey: false, ctrlKey: false, shiftKey: false };
    const blank = { target: "_blank", href: "https://open-meteo.com/" };
    expect(shouldTakeOver(click, blank)).toBe(true);
    expect(shouldTakeOver(click, { target: "", href: "https://x.org/" })).toBe(false);
    expect(shouldTakeOver({ ...click, ctrlKey: true }, { target: "", href: "mailto:a@b.c" })).toBe(true);
    expect(shouldTakeOver({ ...click, altKey: true }, blank)).toBe(false);
    expect(shouldTakeOver({ ...click, button: 1 }, blank)).toBe(false);
    expect(shouldTakeOver({ ...click, defaultPrevented: true }, blank)).toBe(false);
    expect(shouldTakeOver(click, { target: "_blank", href: "file:///etc/passwd" })).toBe(false);
  });
});

/** The frame as the window entry draws it, inside its window's store. */
function Frame(p: ShellFrameProps) {
  return <StoreContext.Provider value={new Store({ initial: p.state })}><ShellFrame {...p} /></StoreContext.Provider>;
}

describe("shell frame", () => {
  // The views take the time from the shared clock: the tests' moment is 10:00 on 5 March.
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(at(10));
  });
  afterEach(() => vi.useRealTimers());

  const base: ShellFrameProps = {
    state: createDefaultState(at(9)), active: "dashboard", signedIn: false, hostPresent: false,
    quickNoteOpen: false, endOfDayOpen: false, banners: [], update: null,
    onSelect: () => {}, onQuickNote: () => {}, onClockIn: () => {}, onEndOfDay: () => {}, onUpdateLater: () => {}, onUpdateGo: () => {},
  };

  it("lists the fourteen sections in order with the local-mode lines", () => {
    const html = renderToStaticMarkup(<Frame {...base} />);
    const order = [...html.matchAll(/data-testid="nav\.(\w+)"/g)].map((m) => m[1]);
    expect(order).toEqual(SECTIONS.map((s) => s.key));
    expect(order).toHaveLength(14);
    expect(html).toContain("桌面工作台 · 本地");
    expect(html).toContain("未登录 · 数据只在这台电脑");
    expect(html).toContain("今天也要慢慢来");
    expect(html).toContain("上班打卡");
    expect(html).toContain('data-testid="dashboard.footer"');
  });

  it("signed in, forced update, about page", () => {
    const html = renderToStaticMarkup(<Frame {...base} signedIn active="about" update={{ version: "1.2.0", forced: true }} />);
    expect(html).toContain("桌面工作台 · 云端");
    expect(html).toContain("已登录 · 三端实时同步");
    expect(html).toContain("有新版本 v1.2.0");
    expect(html).toContain("这个版本建议尽快更新。");
    expect(html).toContain("v1.0.0");
    expect(html).toContain("「别怕慢，怕的是停。」"); // 5 March is day 63 of the year: quote 4
    expect(html).toContain("每天自动换一条，59 句轮着来");
    expect(html).toContain("Linux / Windows / 浏览器");
    expect(html).not.toContain("dashboard.footer");
  });

  it("an update that is only offered is not said to be downloaded", () => {
    const html = renderToStaticMarkup(<Frame {...base} update={{ version: "1.2.0", forced: false }} />);
    expect(html).toContain("有新版本 v1.2.0");
    expect(html).toContain("点「去更新」下载安装，装完会自动重新打开。");
    expect(html).not.toContain("已准备好");
  });

  it("an update the system's package manager installs says so instead of offering the download", () => {
    const html = renderToStaticMarkup(<Frame {...base} update={{ version: "1.2.0", forced: true, managed: true }} />);
    expect(html).toContain("有新版本 v1.2.0");
    expect(html).toContain("这个版本由系统的软件包管理，请用系统的更新程序升级。");
    expect(html).not.toContain("下载安装");
  });

  it("the weather section's line names the chosen city", () => {
    const html = renderToStaticMarkup(<Frame {...base} active="weather" />);
    expect(html).toContain("乌鲁木齐 · 数据来自 open-meteo，只读、不上报");
  });

  it("shows the in-window pet unless the desktop pet takes its place", () => {
    expect(renderToStaticMarkup(<Frame {...base} />)).toContain("layer.pet");
    expect(renderToStaticMarkup(<Frame {...base} hostPresent />)).not.toContain("layer.pet");
    const noDesk = { ...base.state, settings: { ...base.state.settings, deskPetEnabled: false } };
    expect(renderToStaticMarkup(<Frame {...base} hostPresent state={noDesk} />)).toContain("layer.pet");
  });

  it("draws an online or built-in wallpaper below the content, and nothing for an unknown id", () => {
    const frame = (wallpaper: string | null) =>
      renderToStaticMarkup(<Frame {...base} state={{ ...base.state, settings: { ...base.state.settings, wallpaper } }} />);
    expect(frame("https://picsum.photos/1920/1080")).toContain('url(&quot;https://picsum.photos/1920/1080&quot;)');
    expect(frame("moyu")).toMatch(/data-testid="shell.wallpaper"[^>]*moyu[^>]*\.jpg/);
    expect(frame("no-such-picture")).not.toContain("shell.wallpaper");
    expect(frame(null)).not.toContain("shell.wallpaper");
  });
});

describe("flush when hidden", () => {
  it("flushes when the page turns hidden or is unloaded, not when it turns visible", () => {
    const win = new EventTarget() as EventTarget & { document: EventTarget & { visibilityState: DocumentVisibilityState } };
    win.document = Object.assign(new EventTarget(), { visibilityState: "visible" as DocumentVisibilityState });
    let flushes = 0;
    const stop = flushWhenHidden(win, async () => void flushes++);
    win.document.dispatchEvent(new Event("visibilitychange"));
    expect(flushes).toBe(0);
    win.document.visibilityState = "hidden";
    win.document.dispatchEvent(new Event("visibilitychange"));
    win.dispatchEvent(new Event("pagehide"));
    expect(flushes).toBe(2);
    stop();
    win.dispatchEvent(new Event("pagehide"));
    expect(flushes).toBe(2);
  });
});
