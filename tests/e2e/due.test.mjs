// Due times and repeating tasks in serve mode, on the page's own clock: a weekly series made in
// the editor comes on its days across the 国庆 holiday, and a due time rings once at its time and
// once after a sleep, with a banner and a notification.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, recordCommands, startHost, todayAt, until, waitForShell } from "./harness.mjs";
import { card, openSection, storedWhen } from "./work.mjs";

let browser;
let host;

before(async () => {
  hostBinary();
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const DAY = 86_400_000;

/** A page on a fresh document at `time`, the reminders of the clock and the body switched off. */
async function pageAt(time, settings = {}) {
  const page = await browser.newPage();
  await page.clock.install({ time });
  await page.goto(host.url);
  await waitForShell(page);
  await page.evaluate((settings) => {
    window.__HM_STORE__.ops.reset();
    window.__HM_STORE__.ops.updateSettings({ clockInRemind: false, clockOutRemind: false, waterRemindOn: false, standRemindOn: false, petEnabled: false, ...settings });
  }, settings);
  for (const dismiss of await page.getByTestId("layer.banners").getByRole("button", { name: "知道了" }).all()) await dismiss.click();
  return page;
}

test("a weekly series made in the editor comes on its days, and not on the holidays between", async () => {
  // Monday 28 September 2026; 1 to 7 October are 国庆, the Saturday after a make-up day.
  const page = await pageAt(new Date(2026, 8, 28, 9, 0));
  await openSection(page, "plan");
  await page.getByTestId("plan.new").click();
  await page.getByTestId("editor.title").fill("部门周例会");
  await page.getByTestId("editor.repeat").selectOption("weekly");
  const days = page.getByRole("group", { name: "每周哪几天" });
  assert.equal(await days.getByRole("button", { name: "一" }).getAttribute("aria-pressed"), "true", "the planned day's weekday is chosen");
  await days.getByRole("button", { name: "四" }).click();
  assert.equal(await page.getByTestId("editor.repeatNext").innerText(), "下一次：今天");
  await page.getByTestId("editor.save").click();
  await card(page, "部门周例会").waitFor();
  assert.match(await card(page, "部门周例会").getByTestId("board.card.repeat").innerText(), /每周一、四/);

  // Day after day at 09:00: the plan of the day shows the meeting exactly on its days.
  const seen = [];
  for (let n = 1; n <= 14; n++) {
    await page.clock.fastForward(DAY);
    const today = await page.evaluate(() => new Date().getDate());
    // The view has followed the date once the header shows it.
    await page.getByTestId("header.date").getByText(`月${today}日`).waitFor();
    if (await card(page, "部门周例会").count()) seen.push(today);
  }
  assert.deepEqual(seen, [8, 12], "Thursday 8 and Monday 12 October; the 1st and the 5th are holidays");

  const doc = await storedWhen(host, (d) => d.tasks.filter((t) => t.series).length === 3, "three occurrences in the database");
  const series = doc.tasks.find((t) => t.repeat);
  assert.deepEqual(series.repeat.weekdays, [0, 3]);
  assert.equal(series.planDate, "", "the series itself is planned on no day");
  assert.deepEqual(doc.tasks.filter((t) => t.series).map((t) => t.planDate), ["2026-09-28", "2026-10-08", "2026-10-12"]);

  // Done today, the series goes on; the list of series names its next day.
  await card(page, "部门周例会").hover();
  await card(page, "部门周例会").getByRole("button", { name: "标记完成", exact: true }).click();
  await page.getByTestId("plan.repeats.toggle").click();
  assert.match(await page.getByTestId("plan.repeats.row").innerText(), /部门周例会[\s\S]*每周一、四[\s\S]*下一次 10月15日 周四/);
  await page.close();
});

test("a due time rings at its time, once, also when the computer slept through it", async () => {
  const page = await pageAt(new Date(2026, 2, 5, 10, 0), { deskPetEnabled: false });
  // The browser's own notifications stand in where the host shows none (serve mode).
  await page.evaluate(() => {
    window.__shown = [];
    window.Notification = class {
      static permission = "granted";
      constructor(title, options) {
        window.__shown.push([title, options?.body]);
      }
    };
  });
  const calls = recordCommands(page);
  await openSection(page, "plan");
  await page.getByTestId("plan.new").click();
  await page.getByTestId("editor.title").fill("交季度报表");
  await page.getByTestId("editor.dueTime").fill("10:30");
  await page.getByTestId("editor.save").click();
  const due = card(page, "交季度报表").getByTestId("board.card.due");
  assert.equal(await due.innerText(), "今天 10:30 截止");
  assert.equal(await due.getAttribute("data-due"), "today");

  const banner = page.getByTestId("banner.due");
  await page.clock.fastForward(29 * 60_000);
  assert.equal(await banner.count(), 0, "nothing before its time");
  await page.clock.fastForward(60_000);
  await banner.waitFor({ timeout: 3000 });
  assert.match(await banner.innerText(), /任务到点了[\s\S]*「交季度报表」10:30 截止/);
  assert.equal(await due.innerText(), "逾期 · 今天 10:30");
  const notify = await until(() => calls.find((c) => c.name === "notify"), { what: "the notify command" });
  assert.deepEqual(notify.body, { title: "任务到点了", body: "「交季度报表」10:30 截止" });
  await until(() => page.evaluate(() => window.__shown.length === 1), { what: "the browser's notification" });
  assert.deepEqual(await page.evaluate(() => window.__shown[0]), ["任务到点了", "「交季度报表」10:30 截止"]);

  await banner.getByRole("button", { name: "知道了" }).click();
  await page.clock.runFor(2 * 60_000);
  assert.equal(await banner.count(), 0, "it rings once");

  // A second task due at 12:00; the computer sleeps from 11:00 to 13:00 (the clock moves, no
  // timer runs). On waking the missed time rings once, and not again later.
  await page.evaluate(() => window.__HM_STORE__.ops.addTask({ title: "回复采购邮件", planDate: "2026-03-05", due: { date: "2026-03-05", time: "12:00" } }));
  await page.clock.fastForward("28:00");
  await page.clock.setSystemTime(new Date(2026, 2, 5, 13, 0));
  await page.clock.runFor(21_000);
  await banner.waitFor({ timeout: 3000 });
  assert.match(await banner.innerText(), /「回复采购邮件」12:00 截止/);
  await banner.getByRole("button", { name: "去看看" }).click();
  await page.getByTestId("section.plan").waitFor();
  await page.clock.runFor(5 * 60_000);
  assert.equal(await banner.count(), 0);
  assert.equal(calls.filter((c) => c.name === "notify").length, 2);
  await page.close();
});

test("with the desktop pet out, the pet says the due time and the main window stays silent", async () => {
  // Both windows run on the context's clock, from 10:00 of the suite's day.
  const start = todayAt(10);
  const main = await browser.newPage();
  await main.clock.install({ time: start });
  await main.goto(host.url);
  await waitForShell(main);
  const at = new Date(start + 10 * 60_000);
  const time = `${String(at.getHours()).padStart(2, "0")}:${String(at.getMinutes()).padStart(2, "0")}`;
  const day = `${at.getFullYear()}-${String(at.getMonth() + 1).padStart(2, "0")}-${String(at.getDate()).padStart(2, "0")}`;
  await main.evaluate(({ day, time }) => {
    const s = window.__HM_STORE__;
    s.ops.reset();
    s.ops.updateSettings({ deskPetEnabled: true, clockInRemind: false, clockOutRemind: false, waterRemindOn: false, standRemindOn: false });
    s.ops.addTask({ title: "交季度报表", planDate: day, due: { date: day, time } });
  }, { day, time });
  await storedWhen(host, (d) => d.tasks.some((t) => t.due?.time === time) && d.settings.deskPetEnabled, "the task in the database");

  const pet = await browser.newPage();
  const calls = recordCommands(pet);
  await pet.goto(`${host.origin}/?pet=1#hmt=${host.token}`);
  await pet.getByTestId("pet").waitFor();
  const bubble = pet.getByTestId("pet.bubble");
  await pet.clock.runFor(1300);
  await bubble.getByRole("button", { name: "好" }).click();
  // Ten minutes on, one check at a time: each step runs both windows' clocks up to the same
  // moment, so the main window sees every stamp of the pet's duty, as it would in real time.
  for (let step = 0; step < 30; step++) await pet.clock.runFor(20_000);
  await until(async () => (await bubble.getAttribute("data-kind").catch(() => null)) === "due", { what: "the pet's due bubble" });
  assert.equal(await pet.getByTestId("pet.bubble.text").innerText(), `「交季度报表」到点啦（${time} 截止），别忘了～`);
  await until(() => calls.find((c) => c.name === "notify"), { what: "the notify command from the pet" });
  assert.equal(await main.getByTestId("banner.due").count(), 0);
  await pet.close();
  await main.close();
});
