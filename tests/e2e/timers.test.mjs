// Timers a user can rely on, against the real host in serve mode: the focus run goes on while
// another section is shown and announces its end with the break it offers; the running key task's
// button says what it does; and serve mode says what only the desktop program has.

import assert from "node:assert/strict";
import { afterEach, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, until, waitForShell } from "./harness.mjs";
import { openSection, storedWhen } from "./work.mjs";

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

async function openAt(moment) {
  browser = await launchBrowser();
  host = await startHost();
  const page = await browser.newPage();
  await page.clock.install({ time: moment });
  await page.goto(host.url);
  await waitForShell(page);
  await page.evaluate(() => window.__HM_STORE__.ops.updateSettings({ clockInRemind: false, clockOutRemind: false, waterRemindOn: false, standRemindOn: false }));
  return page;
}

test("a focus run goes on in another section, announces its end there and offers a 5-minute break", async () => {
  const page = await openAt(THURSDAY(10));
  await page.clock.pauseAt(THURSDAY(10, 1));
  await page.getByTestId("focus.toggle").click();
  await openSection(page, "plan");
  await page.clock.fastForward("10:00");
  await openSection(page, "dashboard");
  assert.equal(await page.getByTestId("focus.clock").innerText(), "00:15:00", "the run kept going while the plan was shown");

  await openSection(page, "stats");
  await page.clock.fastForward("15:00");
  const banner = page.getByTestId("banner.focus");
  await banner.waitFor();
  assert.match(await banner.innerText(), /专注完成 · 25 分钟[\s\S]*歇 5 分钟/);
  // The pet in the page says it too (serve mode has no desktop pet).
  await until(async () => /专注完成/.test(await page.getByTestId("pet.bubble.text").innerText().catch(() => "")), { what: "the pet's line" });
  await page.clock.runFor(1500);
  const doc = await storedWhen(host, (d) => d.sessions.length === 1, "the focus record");
  assert.equal(doc.sessions[0].durationMin, 25);
  assert.equal(doc.sessions[0].endedAt, THURSDAY(10, 26).getTime());

  await banner.getByRole("button", { name: "休息 5 分钟" }).click();
  await openSection(page, "dashboard");
  assert.match(await page.getByTestId("focus.rest").innerText(), /休息中 · 还剩 05:00/);
  await page.clock.fastForward("05:00");
  const rest = page.getByTestId("banner.rest");
  await rest.waitFor();
  await rest.getByRole("button", { name: "再来一轮" }).click();
  assert.equal(await page.getByTestId("focus.toggle").innerText(), "暂停");
  assert.equal(await page.getByTestId("focus.rest").count(), 0);
});

test("the running key task's button banks the time and keeps timing, and says so", async () => {
  const page = await openAt(THURSDAY(10));
  await page.evaluate((key) => {
    const s = window.__HM_STORE__;
    s.ops.addTask({ title: "写方案", planDate: key });
    s.ops.setTop3(key, [s.state.tasks[0].id]);
  }, TODAY);
  await openSection(page, "plan");
  const button = page.getByTestId("plan.keyTasks.timer");
  assert.equal(await button.getAttribute("aria-label"), "开始计时");
  await button.click();
  assert.equal(await button.getAttribute("aria-label"), "记下这段，接着计时");
  assert.equal(await button.getAttribute("title"), "计时中 · 记下这段，接着计时");
  await page.clock.fastForward("12:00");
  await button.click();
  const doc = await storedWhen(host, (d) => d.tasks[0]?.spentMin >= 12, "the banked minutes");
  assert.equal(doc.running.taskId, doc.tasks[0].id, "it keeps timing");
});

test("serve mode shows the pet in the page and says what only the desktop program has", async () => {
  const page = await openAt(THURSDAY(10));
  await page.evaluate(() => window.__HM_STORE__.ops.updateSettings({ deskPetEnabled: true, petEnabled: true }));
  await page.getByTestId("layer.pet").waitFor();
  await openSection(page, "settings");
  assert.match(await page.getByTestId("settings.deskPetServe").innerText(), /服务模式没有桌面窗口/);
  assert.equal(await page.getByTestId("settings.deskPetSwitch").innerText(), "桌面版里叫到桌面 · 点我收走");
  assert.equal(await page.getByRole("button", { name: "现在叫出来" }).isDisabled(), true);
  assert.match(await page.getByTestId("settings.hostStatus").innerText(), /服务模式：托盘、桌面桌宠和桌面卡片窗口只有桌面版才有/);
  assert.equal(await page.getByRole("button", { name: "试一下缩到托盘" }).count(), 0);
  const icon = await page.evaluate(async () => (await fetch("/favicon.ico")).status);
  assert.equal(icon, 200);
});
