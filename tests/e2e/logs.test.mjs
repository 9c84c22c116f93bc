// The daily log, the weekly report and their export, and the end of the day, in serve mode
// (and the export's download in browser mode).

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, startStaticServer, todayAt, until, waitForShell } from "./harness.mjs";

let browser;
let host;

before(async () => {
  hostBinary();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});
afterEach(async () => {
  await host?.stop();
  host = null;
});

const THURSDAY = (h, m = 0) => new Date(2026, 2, 5, h, m);
const TODAY = "2026-03-05";
const TOMORROW = "2026-03-06";

/** A fresh installation and the main window at a fixed moment (the clock is the browser context's). */
async function openAt(moment, url) {
  const page = await browser.newPage();
  await page.clock.setFixedTime(moment);
  if (!url) {
    host = await startHost();
    url = host.url;
  }
  await page.goto(url);
  await waitForShell(page);
  return page;
}

const ops = (page, fn, arg) => page.evaluate(fn, arg);
const storedWhere = (check, what) =>
  until(async () => {
    const text = await host.stored();
    return text && check(JSON.parse(text)) && JSON.parse(text);
  }, { what });

test("regenerating keeps an edited log and offers the new version; a cleared log is filled again", async () => {
  const page = await openAt(THURSDAY(10));
  await ops(page, (key) => {
    const s = window.__HM_STORE__;
    s.ops.addGroup("信息化建设工作", "#6ba348");
    s.ops.addTask({ title: "核对门户网站改版清单", planDate: key, groupId: s.state.groups[0].id, status: "done" });
  }, TODAY);
  await page.getByTestId("nav.logs").click();
  const editor = page.getByTestId("logs.editor");
  assert.equal(await editor.inputValue(), "");
  assert.equal(await page.getByTestId("logs.clockLine").innerText(), "无打卡");
  assert.equal(await page.getByTestId("logs.doneCount").innerText(), "已完成 1 项");
  assert.equal(await page.getByTestId("logs.done").innerText(), "当天完成\n·核对门户网站改版清单");

  await page.getByTestId("logs.regenerate").click();
  assert.equal(await editor.inputValue(), "我的2026年3月5日工作计划\n\n一、信息化建设工作\n  1. 核对门户网站改版清单（已完成）；");

  await editor.fill("今天把改版清单核完了。");
  await ops(page, (key) => window.__HM_STORE__.ops.addTask({ title: "机房巡检记录归档", planDate: key }), TODAY);
  await page.getByTestId("logs.regenerate").click();
  const panel = page.getByTestId("logs.newVersion");
  await panel.waitFor();
  assert.equal(await editor.inputValue(), "今天把改版清单核完了。", "the edited log stays");
  assert.match(await panel.innerText(), /按分类生成的新版本[\s\S]*二、其他工作\n  1\. 机房巡检记录归档；$/);
  assert.ok(await page.getByTestId("logs.dot.lit").first().isVisible(), "today's dot is lit");

  await panel.getByRole("button", { name: "采用这版" }).click();
  await panel.waitFor({ state: "detached" });
  assert.match(await editor.inputValue(), /二、其他工作\n  1\. 机房巡检记录归档；$/);

  await editor.fill("");
  await page.getByTestId("logs.regenerate").click();
  await panel.getByRole("button", { name: "收起" }).click();
  assert.match(await editor.inputValue(), /^我的2026年3月5日工作计划\n\n一、信息化建设工作/);
  await storedWhere((s) => s.logs[TODAY]?.finalSummary.includes("机房巡检"), "the regenerated log in the database");
});

test("export writes the day's log and the week's report into data/导出 with a byte-order mark", async () => {
  const page = await openAt(THURSDAY(17));
  await page.getByTestId("nav.logs").click();
  await page.getByTestId("logs.editor").fill("一、信息化建设工作\n  1. 巡检；");
  await page.getByTestId("logs.export").click();
  const dayFile = join(host.folder, "data", "导出", `${TODAY}-工作日志.md`);
  assert.equal(await page.getByTestId("logs.exported").innerText(), `已导出：${dayFile}`);
  const bytes = readFileSync(dayFile);
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.equal(bytes.subarray(3).toString("utf8"), `# ${TODAY} 工作日志\n\n一、信息化建设工作\n  1. 巡检；\n`);

  await page.getByTestId("logs.tab.weekly").click();
  assert.equal(await page.getByTestId("logs.weekHeading").innerText(), "2026-03-02 起这一周");
  await page.getByTestId("logs.generateWeek").click();
  const report = await page.getByTestId("logs.weekEditor").inputValue();
  assert.equal(report, "我的2026年3月2日-3月8日工作计划\n\n这周还没有排计划。\n\n本周完成 0 项，深度工作 0分钟、沟通协作 0分钟。");
  await page.getByTestId("logs.exportWeek").click();
  const weekFile = join(host.folder, "data", "导出", "2026-03-02-工作周报.md");
  await until(async () => (await page.getByTestId("logs.exported").innerText()) === `已导出：${weekFile}`, { what: "the weekly export notice" });
  assert.equal(readFileSync(weekFile, "utf8"), `\ufeff# 2026-03-02 起这一周 工作周报\n\n${report}\n`);
  await storedWhere((s) => s.weeklyLogs["2026-03-02"] === report, "the weekly report in the database");

  // An earlier week is edited as itself: its heading, its key and its file name.
  await page.getByTestId("logs.week.2026-02-23").click();
  assert.equal(await page.getByTestId("logs.weekHeading").innerText(), "2026-02-23 起这一周");
  assert.match(await page.getByTestId("logs.weekEditor").inputValue(), /^我的2026年2月23日-3月1日工作计划/);
  await page.getByTestId("logs.weekEditor").fill("上周补的周报");
  await storedWhere((s) => s.weeklyLogs["2026-02-23"] === "上周补的周报" && s.weeklyLogs["2026-03-02"] === report, "both weeks in the database");
  await page.getByTestId("logs.exportWeek").click();
  await until(async () => (await page.getByTestId("logs.exported").innerText()).endsWith("2026-02-23-工作周报.md"), { what: "the earlier week's export" });
});

test("without the host the export is a download under its file name", async () => {
  const server = await startStaticServer();
  try {
    const page = await openAt(THURSDAY(17), `${server.origin}/`);
    await page.getByTestId("nav.logs").click();
    await page.getByTestId("logs.editor").fill("浏览器里写的");
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByTestId("logs.export").click()]);
    assert.equal(download.suggestedFilename(), `${TODAY}-工作日志.md`);
    assert.equal(readFileSync(await download.path(), "utf8"), `# ${TODAY} 工作日志\n\n浏览器里写的\n`);
    assert.equal(await page.getByTestId("logs.exported").innerText(), `已导出：${TODAY}-工作日志.md`);
  } finally {
    await server.close();
  }
});

test("closing the day with only the second field plans one key task for tomorrow and keeps what was typed", async () => {
  const page = await openAt(THURSDAY(18, 30));
  await ops(page, (key) => window.__HM_STORE__.ops.addTask({ title: "整理公众号素材", planDate: key }), TODAY);
  const banner = page.getByTestId("endOfDay.banner");
  assert.equal(await banner.locator(".eod-banner-text").innerText(), "到点啦，今天完成 0 项，收个尾再走？");
  await page.getByTestId("endOfDay.start").click();
  const dialog = page.getByTestId("dialog.endOfDay");
  await dialog.waitFor();
  assert.match(await dialog.innerText(), /① 没做完的 1 项/);

  await page.getByTestId("endOfDay.log").fill("素材没整理完，明天接着。");
  await page.getByTestId("endOfDay.tomorrow.2").fill("  和老李对一下预算 ");
  await dialog.getByRole("button", { name: "顺延到明天" }).click();
  await dialog.getByText("顺延 1 次").waitFor();
  assert.equal(await page.getByTestId("endOfDay.log").inputValue(), "素材没整理完，明天接着。");
  assert.equal(await page.getByTestId("endOfDay.tomorrow.2").inputValue(), "  和老李对一下预算 ");

  await page.getByTestId("endOfDay.confirm").click();
  await dialog.waitFor({ state: "detached" });
  await banner.waitFor({ state: "detached" });
  const s = await storedWhere((s) => s.logs[TODAY]?.clockOut, "the clock-out in the database");
  const planned = s.tasks.filter((t) => t.planDate === TOMORROW);
  assert.equal(planned.length, 1);
  assert.deepEqual([planned[0].title, planned[0].priority, planned[0].isTop3], ["和老李对一下预算", 1, true]);
  assert.equal(s.logs[TODAY].finalSummary, "素材没整理完，明天接着。");
  assert.equal(s.logs[TODAY].overtimeMin, 30);
});

test("confirming a second time moves the clock-out and its overtime", async () => {
  const page = await openAt(THURSDAY(18, 30));
  await page.getByTestId("header.clockIn").click();
  await page.getByTestId("endOfDay.start").click();
  await page.getByTestId("endOfDay.confirm").click();
  await page.getByTestId("dialog.endOfDay").waitFor({ state: "detached" });
  await storedWhere((s) => s.logs[TODAY]?.overtimeMin === 30, "the first clock-out");

  // The clock-out reminder went with the clock-out; later the dashboard opens the dialog again.
  await page.clock.setFixedTime(THURSDAY(19, 47));
  assert.equal(await page.getByTestId("banner.out").count(), 0);
  await page.getByTestId("dashboard.footer.endOfDay").click();
  await page.getByTestId("endOfDay.log").fill("加了会儿班。");
  await page.getByTestId("endOfDay.confirm").click();
  await page.getByTestId("dialog.endOfDay").waitFor({ state: "detached" });
  await page.getByTestId("nav.logs").click();
  assert.equal(await page.getByTestId("logs.clockLine").innerText(), "上班 18:30 · 下班 19:47 · 加班 107 分");
  const s = await storedWhere((s) => s.logs[TODAY]?.overtimeMin === 107, "the second clock-out");
  assert.equal(s.logs[TODAY].clockOut, THURSDAY(19, 47).getTime());
  assert.equal(s.logs[TODAY].finalSummary, "加了会儿班。");
});

test("the dialog takes the keyboard and closes the day it was opened on, also after midnight", async () => {
  const page = await openAt(THURSDAY(23, 50));
  await page.getByTestId("endOfDay.start").click();
  // The first field for tomorrow has the focus: typing goes there.
  await page.keyboard.type("交周报");
  assert.equal(await page.getByTestId("endOfDay.tomorrow.1").inputValue(), "交周报");
  // The quick note opens above the dialog; its Escape closes only the quick note.
  await page.keyboard.press("Control+k");
  await page.getByTestId("quicknote.text").click({ timeout: 2000 });
  await page.keyboard.press("Escape");
  await page.getByTestId("dialog.quickNote").waitFor({ state: "detached" });
  assert.equal(await page.getByTestId("endOfDay.tomorrow.1").inputValue(), "交周报");
  // An Escape that only cancels an input method's candidates leaves the dialog open.
  await page.evaluate(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", isComposing: true })));
  await page.clock.setFixedTime(new Date(2026, 2, 6, 0, 10));
  await page.getByTestId("header.date").getByText("3月6日 周五").waitFor();
  await page.getByTestId("endOfDay.confirm").click();
  await page.getByTestId("dialog.endOfDay").waitFor({ state: "detached" });
  const s = await storedWhere((s) => s.logs[TODAY]?.clockOut, "Thursday's clock-out in the database");
  assert.equal(s.logs[TODAY].clockOut, new Date(2026, 2, 6, 0, 10).getTime());
  assert.equal(s.logs[TODAY].overtimeMin, 6 * 60 + 10);
  assert.equal(s.logs[TOMORROW]?.clockOut ?? null, null);
  assert.deepEqual(s.tasks.filter((t) => t.planDate === TOMORROW).map((t) => t.title), ["交周报"]);
});

test("a log generated at 16:00 follows the tasks to clock-out; an edited one says 任务有变化 and takes the fresh text", async () => {
  const page = await openAt(THURSDAY(16));
  await ops(page, (key) => {
    const s = window.__HM_STORE__;
    for (const title of ["周例会", "整理素材", "旧需求"]) s.ops.addTask({ title, planDate: key });
    s.ops.startTimer(s.state.tasks[0].id);
  }, TODAY);
  await page.getByTestId("nav.logs").click();
  await page.getByTestId("logs.regenerate").click();
  assert.match(await page.getByTestId("logs.editor").inputValue(), /周例会（进行中）；[\s\S]*旧需求；$/);

  // Later the meeting is done and the old request dropped with 算了 in the dialog.
  await page.clock.setFixedTime(THURSDAY(18, 30));
  await ops(page, () => window.__HM_STORE__.ops.setStatus(window.__HM_STORE__.state.tasks[0].id, "done"));
  await page.getByTestId("logs.drift").getByText("任务有变化").waitFor();
  await page.getByTestId("nav.dashboard").click();
  await page.getByTestId("endOfDay.start").click();
  const dialog = page.getByTestId("dialog.endOfDay");
  await dialog.getByTestId("endOfDay.task").filter({ hasText: "旧需求" }).getByRole("button", { name: "算了" }).click();
  await dialog.getByTestId("endOfDay.task").filter({ hasText: "旧需求" }).waitFor({ state: "detached" });
  const signed = "我的2026年3月5日工作计划\n\n一、其他工作\n  1. 周例会（已完成）；\n  2. 整理素材；";
  assert.equal(await page.getByTestId("endOfDay.log").inputValue(), signed);
  assert.equal(await page.getByTestId("endOfDay.logChanged").count(), 0);
  await page.getByTestId("endOfDay.confirm").click();
  await dialog.waitFor({ state: "detached" });
  await storedWhere((s) => s.logs[TODAY]?.clockOut && s.logs[TODAY].finalSummary === signed, "the fresh log signed at clock-out");

  await page.getByTestId("nav.logs").click();
  await page.getByTestId("logs.export").click();
  await page.getByTestId("logs.exported").waitFor();
  assert.equal(readFileSync(join(host.folder, "data", "导出", `${TODAY}-工作日志.md`), "utf8"), `\ufeff# ${TODAY} 工作日志\n\n${signed}\n`);
  assert.equal(await page.getByTestId("logs.drift").count(), 0);

  // An edited log stays the user's, with the fresh text one click away.
  await page.getByTestId("logs.editor").fill(`${signed}\n下午和老李对了预算。`);
  await ops(page, (key) => window.__HM_STORE__.ops.addTask({ title: "补交报表", planDate: key, status: "done" }), TODAY);
  await page.getByTestId("logs.showFresh").waitFor();
  await page.getByTestId("nav.dashboard").click();
  await page.getByTestId("dashboard.footer.endOfDay").click();
  assert.match(await page.getByTestId("endOfDay.log").inputValue(), /下午和老李对了预算。$/);
  await page.getByTestId("endOfDay.logChanged").getByText("任务有变化", { exact: false }).waitFor();
  await page.getByTestId("endOfDay.takeFresh").click();
  assert.match(await page.getByTestId("endOfDay.log").inputValue(), /  3\. 补交报表（已完成）；$/);
  assert.equal(await page.getByTestId("endOfDay.logChanged").count(), 0);
  await page.getByRole("button", { name: "再干会儿" }).click();

  // In the logs view the new version is one click away too, for adoption.
  await page.getByTestId("nav.logs").click();
  await page.getByTestId("logs.showFresh").click();
  await page.getByTestId("logs.newVersion").getByText("补交报表（已完成）", { exact: false }).waitFor();
  assert.match(await page.getByTestId("logs.editor").inputValue(), /下午和老李对了预算。$/);
});

test("on Friday, a postponed task and tomorrow's three things wait on Monday's plan", async () => {
  const FRIDAY = (h, m = 0) => new Date(2026, 2, 6, h, m);
  const MONDAY = "2026-03-09";
  const page = await openAt(FRIDAY(18, 30));
  await ops(page, () => window.__HM_STORE__.ops.addTask({ title: "整理公众号素材", planDate: "2026-03-06" }));
  await page.getByTestId("endOfDay.start").click();
  const dialog = page.getByTestId("dialog.endOfDay");
  assert.equal(await page.getByTestId("endOfDay.tomorrowNote").innerText(), "排在下个工作日 3月9日 周一");
  await dialog.getByRole("button", { name: "顺延到明天" }).click();
  await dialog.getByText("顺延 1 次").waitFor();
  await page.getByTestId("endOfDay.tomorrow.1").fill("写周报");
  await page.getByTestId("endOfDay.confirm").click();
  await dialog.waitFor({ state: "detached" });
  const s = await storedWhere((s) => s.logs["2026-03-06"]?.clockOut, "Friday's clock-out");
  assert.equal(s.tasks.find((t) => t.title === "写周报").planDate, MONDAY);
  assert.deepEqual(
    (({ planDate, postponedTo, status }) => ({ planDate, postponedTo, status }))(s.tasks.find((t) => t.title === "整理公众号素材")),
    { planDate: "2026-03-06", postponedTo: [MONDAY], status: "postponed" },
  );

  await page.clock.setFixedTime(new Date(2026, 2, 9, 9, 0));
  await page.getByTestId("header.date").getByText("3月9日 周一").waitFor();
  assert.equal(await page.getByTestId("dashboard.dateLine").innerText(), "3月9日 周一 · 今天完成 0 件，还有 2 件在路上");
  await page.getByTestId("nav.plan").click();
  await page.getByTestId("board.col.postponed").getByText("整理公众号素材").waitFor();
  await page.getByTestId("board.col.todo").getByText("写周报").waitFor();
});

test("the day card's time axis shows today's sampled slices with clearing, and an earlier day's stored ones", async () => {
  // The suite's day, at noon: the host keeps only the last days of samples.
  const midnight = new Date(todayAt(0));
  const at = (minutes) => midnight.getTime() + minutes * 60_000;
  const key = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  const yesterday = new Date(at(-24 * 60));
  const dir = mkdtempSync(join(tmpdir(), "hm-e2e-logs-"));
  mkdirSync(join(dir, "cn.hemiao.hmdesktop"));
  writeFileSync(join(dir, "cn.hemiao.hmdesktop", "usage.json"), JSON.stringify([
    { id: "u_1", start: at(9 * 60), end: at(9 * 60 + 45), app: "Code", title: "logRules.ts", category: "coding" },
  ]));
  host = await startHost({ dir });
  try {
    const page = await browser.newPage();
    // The page clock belongs to the whole browser context: set it to the suite's day.
    await page.clock.setFixedTime(at(12 * 60));
    await page.goto(host.url);
    await waitForShell(page);
    await page.evaluate((slice) => {
      const s = window.__HM_STORE__;
      s.ops.replaceState({ ...s.state, slices: [slice] });
    }, { id: "s_1", start: at(-24 * 60 + 14 * 60), end: at(-24 * 60 + 15 * 60), app: "WeChat", title: "群聊", category: "chat", taskId: null });
    await page.getByTestId("nav.logs").click();
    const axis = page.getByTestId("timeAxis");
    assert.equal(await axis.locator("h3").innerText(), `${key(midnight).slice(5)} 时间轴`);
    await axis.getByTestId("timeAxis.row").filter({ hasText: "Code" }).waitFor();
    await axis.getByTestId("timeAxis.clear").click();
    await axis.getByTestId("timeAxis.empty").waitFor();
    assert.equal((await host.command("usage_list", { since: midnight.getTime() })).value, "[]");

    await page.getByTestId(`logs.day.${key(yesterday)}`).click();
    assert.equal(await axis.locator("h3").innerText(), `${key(yesterday).slice(5)} 时间轴`);
    assert.match(await axis.getByTestId("timeAxis.row").innerText(), /^14:00–15:00\nWeChat/);
    assert.equal(await axis.getByTestId("timeAxis.clear").count(), 0);
  } finally {
    await host.stop();
    host = null;
    rmSync(dir, { recursive: true, force: true });
  }
});
