// The dashboard and the statistics view in serve mode: the end-of-day prompt, today's progress,
// a focus run, the mood card, and the time figures that count the host's sampled slices.

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, todayAt, until, waitForShell } from "./harness.mjs";
import { openSection, storedWhen, todayKey } from "./work.mjs";

let browser;
let host;

before(() => hostBinary());
afterEach(async () => {
  await browser?.close();
  await host?.stop();
  browser = host = null;
});

const THURSDAY = (h, m = 0) => new Date(2026, 2, 5, h, m);
const TODAY = "2026-03-05";

/**
 * A fresh installation and the main window on a clock of its own (the clock belongs to the
 * browser context): fixed at `moment`, or `installed` there to be moved by the test.
 */
async function openAt(moment, { installed = false, dir } = {}) {
  browser = await launchBrowser();
  host = await startHost({ dir });
  const page = await browser.newPage();
  if (installed) await page.clock.install({ time: moment });
  else await page.clock.setFixedTime(moment);
  await page.goto(host.url);
  await waitForShell(page);
  return page;
}

const text = (page, id) => page.getByTestId(id).innerText();

test("at the end hour the prompt shows with nothing planned, stays dismissed for the day, and goes with the clock-out", async () => {
  const page = await openAt(THURSDAY(18));
  const banner = page.getByTestId("endOfDay.banner");
  assert.equal(await banner.locator(".eod-banner-text").innerText(), "到点啦，今天完成 0 项，收个尾再走？");
  assert.equal(await text(page, "scene.progress.value"), "0%");
  assert.equal(await text(page, "dashboard.dateLine"), "3月5日 周四 · 今天完成 0 件，全清了");
  assert.equal(await text(page, "dashboard.greeting"), "晚上好");
  assert.equal(await text(page, "dashboard.footer.clockIn"), "还没打卡");

  await banner.getByRole("button", { name: "今天不再提醒" }).click();
  await banner.waitFor({ state: "detached" });
  await openSection(page, "plan");
  await openSection(page, "dashboard");
  await page.getByTestId("dashboard.footer").waitFor();
  assert.equal(await banner.count(), 0, "今天不再提醒 holds across a section switch");

  await page.getByTestId("dashboard.footer.endOfDay").click();
  await page.getByTestId("endOfDay.confirm").click();
  await page.getByTestId("dialog.endOfDay").waitFor({ state: "detached" });
  await storedWhen(host, (d) => d.logs[TODAY]?.clockOut === THURSDAY(18).getTime(), "the clock-out in the database");
});

test("two of four of today's tasks done read 50 % with two on the way", async () => {
  const page = await openAt(THURSDAY(15, 30));
  await page.evaluate((key) => {
    const s = window.__HM_STORE__;
    s.ops.updateSettings({ ownerName: " 老板 " });
    for (const title of ["核对改版清单", "整理素材", "机房巡检", "对预算"]) s.ops.addTask({ title, planDate: key });
    const [a, b, c] = s.state.tasks;
    s.ops.setStatus(a.id, "done");
    s.ops.setStatus(b.id, "done");
    s.ops.startTimer(c.id);
  }, TODAY);
  assert.equal(await text(page, "scene.progress.value"), "50%");
  assert.equal(await text(page, "dashboard.dateLine"), "3月5日 周四 · 今天完成 2 件，还有 2 件在路上");
  assert.equal(await text(page, "dashboard.greeting"), "下午好，老板");
  assert.equal(await text(page, "dashboard.timerPill"), "正在做");
  assert.equal(await text(page, "dashboard.atHand"), "手上这件：机房巡检");
  assert.deepEqual(await page.getByTestId("dashboard.summary.tile").allInnerTexts(), ["2\n完成", "1\n进行中", "0\n顺延"]);
  assert.match(await text(page, "scene.doing"), /进行中\s*1 件/);
  assert.match(await text(page, "scene.weekDone"), /本周完成\s*2 项/);
  assert.equal(await text(page, "weekStatus.done"), "完成 2 项");
  assert.equal(await page.getByTestId("endOfDay.banner").count(), 0, "no prompt before the end hour");

  // "收工" under the scene opens the end-of-day dialog with the two open tasks.
  await page.getByTestId("dashboard.clockOut").click();
  assert.match(await page.getByTestId("dialog.endOfDay").innerText(), /① 没做完的 2 项/);
});

test("a focus run of 25 minutes is stored for the running task when it reaches zero; the mood is kept in today's log", async () => {
  const page = await openAt(THURSDAY(10), { installed: true });
  await page.clock.pauseAt(THURSDAY(10, 1));
  await page.evaluate((key) => {
    const s = window.__HM_STORE__;
    s.ops.addTask({ title: "写方案", planDate: key });
    s.ops.startTimer(s.state.tasks[0].id);
  }, TODAY);
  const card = page.getByTestId("focus.card");
  assert.match(await card.innerText(), /关联：写方案/);
  const toggle = page.getByTestId("focus.toggle");
  await toggle.click();
  assert.equal(await toggle.innerText(), "暂停");
  await page.clock.runFor(2100);
  assert.equal(await text(page, "focus.clock"), "00:24:58");
  await page.clock.fastForward("24:58");
  await until(async () => (await toggle.innerText()) === "再来一轮", { what: "the run to finish" });
  assert.equal(await text(page, "focus.clock"), "00:00:00");
  assert.match(await text(page, "focus.footer"), /今日番茄 1 个[\s\S]*专注 25 分钟/);

  await page.getByTestId("mood.face.4").click();
  assert.equal(await text(page, "mood.line"), "还行");
  assert.equal(await page.getByTestId("mood.face.4").getAttribute("aria-pressed"), "true");
  await page.getByTestId("mood.note").fill("上午挺顺");
  await page.clock.runFor(1500);
  const doc = await storedWhen(host, (d) => d.sessions.length === 1 && d.logs[TODAY]?.moodNote === "上午挺顺", "the focus record and the mood");
  const started = THURSDAY(10, 1).getTime();
  const { endedAt } = doc.sessions[0];
  assert.ok(endedAt >= started + 1_500_000 && endedAt < started + 1_501_000, "it ends at the tick that finds it at zero");
  assert.deepEqual(doc.sessions[0], { id: `f_${endedAt}`, taskId: doc.tasks[0].id, durationMin: 25, startedAt: started, endedAt, interruptions: 0 });
  assert.equal(doc.logs[TODAY].energy, 4);

  // After a restart the same day shows the same face and note; the timer starts again at 25 minutes.
  await page.reload();
  await waitForShell(page);
  assert.equal(await page.getByTestId("mood.face.4").getAttribute("aria-pressed"), "true");
  assert.equal(await page.getByTestId("mood.note").inputValue(), "上午挺顺");
  assert.equal(await text(page, "focus.clock"), "00:25:00");
});

test("today's sampled slices count in the dashboard's figures and the statistics beside the stored ones", async () => {
  // The suite's day, at noon: the host keeps only the last days of samples.
  const midnight = new Date(todayAt(0));
  const at = (minutes) => midnight.getTime() + minutes * 60_000;
  const dir = mkdtempSync(join(tmpdir(), "hm-e2e-dash-"));
  mkdirSync(join(dir, "cn.hemiao.hmdesktop"));
  writeFileSync(join(dir, "cn.hemiao.hmdesktop", "usage.json"), JSON.stringify([
    { id: "u_1", start: at(0), end: at(60), app: "Code", title: "stats.ts", category: "coding" },
    { id: "u_2", start: at(60), end: at(85), app: "WeChat", title: "", category: "chat" },
  ]));
  const page = await openAt(at(12 * 60), { dir });
  // A stored slice of yesterday, as an imported document would carry it.
  await page.evaluate((slice) => {
    const s = window.__HM_STORE__;
    s.ops.replaceState({ ...s.state, slices: [slice] });
  }, { id: "old", start: at(-24 * 60 + 9 * 60), end: at(-24 * 60 + 9 * 60 + 30), app: "WINWORD.EXE", title: "", category: "doc", taskId: null });

  await until(async () => (await text(page, "dashboard.footer.time")) === "深度 1 小时 · 沟通 25 分钟 · 其他 0 分钟", { what: "the footer's sampled time" });
  assert.equal(await text(page, "dashboard.summary.time"), "深度 1 小时 · 沟通 25 分钟");
  const todayColumn = page.getByTestId("weekStatus.day").filter({ has: page.locator(".week-label.today") });
  assert.match(await todayColumn.getAttribute("title"), new RegExp(`^${todayKey(midnight)} 深度 1 小时 / 沟通 25 分钟$`));

  await openSection(page, "stats");
  const fortnight = page.getByTestId("stats.fortnight.day");
  assert.equal(await fortnight.count(), 14);
  const d = midnight;
  await until(async () => (await fortnight.last().getAttribute("title")) === `${d.getMonth() + 1}/${d.getDate()} 完成 0 项 · 深度 1 小时`, { what: "today's sampled time in the statistics" });
  const y = new Date(at(-12 * 60));
  assert.equal(await fortnight.nth(12).getAttribute("title"), `${y.getMonth() + 1}/${y.getDate()} 完成 0 项 · 深度 30 分钟`);
  const rows = await page.getByTestId("stats.category").allInnerTexts();
  assert.deepEqual(rows.map((r) => r.split(/\s+/).join(" ")), ["编码 1 小时", "文档 30 分钟", "沟通 25 分钟"]);
  assert.equal(await text(page, "stats.split"), "深度 1 小时 30 分 · 沟通 25 分钟 · 其他 0 分钟");
  assert.equal(await page.getByTestId("stats.hour").first().getAttribute("title"), "0:00 · 1 小时");
  assert.equal(await page.getByTestId("stats.hour").nth(1).getAttribute("title"), "1:00 · 25 分钟");
});
