// The working day's end as the user sees it, on a page clock the test moves: clocking out
// stops the header's count, the clock-out banner follows the day and the end hour, and the
// settings refuse working hours that end before they start.

import assert from "node:assert/strict";
import { afterEach, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, waitForShell } from "./harness.mjs";
import { openSection, storedWhen } from "./work.mjs";

let browser;
let host;

before(() => hostBinary());
afterEach(async () => {
  await browser?.close();
  await host?.stop();
  browser = host = null;
});

const THURSDAY = (h, m = 0, s = 0) => new Date(2026, 2, 5, h, m, s);
const FRIDAY = (h, m = 0) => new Date(2026, 2, 6, h, m);
const TODAY = "2026-03-05";

/** A fresh installation and the main window on a clock the test moves, clocked in at 9:00. */
async function openClockedIn(moment, settings = {}) {
  browser = await launchBrowser();
  host = await startHost();
  const page = await browser.newPage();
  await page.clock.install({ time: THURSDAY(9) });
  await page.goto(host.url);
  await waitForShell(page);
  await page.evaluate((s) => window.__HM_STORE__.ops.updateSettings(s), settings);
  await page.getByTestId("header.clockIn").click();
  await page.clock.pauseAt(moment);
  await page.clock.runFor(1000);
  return page;
}

const countdown = (page) => page.getByTestId("header.countdown").innerText();

test("clocking out stops the header's count and takes the clock-out banner away", async () => {
  const page = await openClockedIn(THURSDAY(18, 2, 10));
  const banner = page.getByTestId("banner.out");
  await banner.waitFor();
  assert.match(await banner.innerText(), /到点该收工了[\s\S]*过了 18:00/);
  assert.equal(await countdown(page), "已超时 2 分钟");

  // Clocked out elsewhere than from the banner: the reminders view's 现在就收工.
  await openSection(page, "remind");
  await page.getByRole("button", { name: "现在就收工" }).click();
  await banner.waitFor({ state: "detached" });
  assert.equal(await countdown(page), "下班 18:02 · 加班 2 分");
  await page.clock.runFor(65_000);
  assert.equal(await countdown(page), "下班 18:02 · 加班 2 分", "the count does not go on");
  await storedWhen(host, (d) => d.logs[TODAY]?.overtimeMin === 2, "the clock-out in the database");
});

test("a clock-out banner left overnight is gone the next morning", async () => {
  const page = await openClockedIn(THURSDAY(18, 1));
  const banner = page.getByTestId("banner.out");
  await banner.waitFor();
  await page.clock.pauseAt(FRIDAY(8, 50));
  // Back at the computer in the morning: the countdown shows its seconds again.
  await page.mouse.move(5, 5);
  await page.clock.runFor(1000);
  await banner.waitFor({ state: "detached" });
  assert.equal(await countdown(page), "距下班 09:09:59");
});

test("a banner raised for an end hour goes when that hour changes; an end before the start is refused", async () => {
  const page = await openClockedIn(THURSDAY(17, 30), { workEndHour: 17 });
  const banner = page.getByTestId("banner.out");
  await banner.waitFor();
  assert.match(await banner.innerText(), /过了 17:00/);

  await openSection(page, "settings");
  const end = page.getByTestId("settings.workEndHour");
  await end.fill("18");
  await banner.waitFor({ state: "detached" });

  await end.fill("8");
  assert.equal(await page.getByTestId("settings.hoursRefused").innerText(), "下班时间要晚于上班时间，这次没改（现在 9:00 上班、18:00 下班）");
  await end.blur();
  assert.equal(await end.inputValue(), "18");
  assert.equal(await page.evaluate(() => window.__HM_STORE__.state.settings.workEndHour), 18);
  assert.match(await page.getByTestId("settings.pay").innerText(), /时薪/);
  assert.doesNotMatch(await page.locator(".set-side").innerText(), /每天 -/);
  assert.equal(await banner.count(), 0, "no banner for the refused hour");
});

test("stored hours that end before they start show no pay and say so", async () => {
  const page = await openClockedIn(THURSDAY(9, 16), { monthlySalary: 8000, workEndHour: 8 });
  const card = page.getByTestId("earnings.card");
  assert.match(await card.innerText(), /下班时间没有晚于上班时间/);
  assert.doesNotMatch(await card.innerText(), /今日工资到手|¥-/);
  await card.getByTestId("earnings.setHours").click();
  await page.getByTestId("section.settings").waitFor();
  assert.match(await page.locator(".set-side").innerText(), /下班时间（8:00）没有晚于上班时间（9:00）/);
});
