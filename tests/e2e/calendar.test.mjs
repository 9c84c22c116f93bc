// The plan calendar in serve mode: its code loads on first use, and a month with the Spring
// Festival shows holidays, make-up days, the almanac and the user's own record.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, waitForShell } from "./harness.mjs";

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

test("February 2026 shows the Spring Festival break, the make-up Saturday and the day's details", async () => {
  const page = await browser.newPage();
  await page.clock.install({ time: new Date(2026, 1, 10, 9, 30) });
  await page.goto(host.url);
  await waitForShell(page);
  await page.evaluate(() => {
    const s = window.__HM_STORE__;
    const done = s.ops.addTask({ title: "节前对账", planDate: "2026-02-14" });
    s.ops.setStatus(done, "done");
    s.ops.addTask({ title: "写年终总结", planDate: "2026-02-14" });
  });

  await page.getByTestId("nav.calendar").click();
  await page.getByTestId("calendar.view").waitFor();
  assert.equal(await page.getByTestId("calendar.month").innerText(), "2026 年 2 月");
  assert.equal(await page.getByTestId("calendar.detailDate").innerText(), "2026-02-10");
  assert.match(await page.getByTestId("calendar.monthStats").innerText(), /本月 2 项任务 · 完成 1/);

  const saturday = page.locator('[data-date="2026-02-14"]');
  assert.equal(await saturday.getByTestId("calendar.badge").innerText(), "班");
  assert.equal(await saturday.getByTestId("calendar.badge").getAttribute("title"), "春节调休");
  assert.match(await saturday.innerText(), /1\/2 完成/);
  const festival = page.locator('[data-date="2026-02-17"]');
  assert.equal(await festival.getByTestId("calendar.label").innerText(), "春节");
  assert.equal(await festival.getByTestId("calendar.badge").getAttribute("title"), "春节");

  await festival.click();
  const almanac = page.getByTestId("calendar.almanac");
  assert.match(await almanac.innerText(), /正月初一\s*丙午 马年/);
  assert.equal(await page.getByTestId("calendar.kind").innerText(), "放假 · 春节");
  assert.match(await almanac.innerText(), /下个节气 雨水 02-18/);

  // The arrow keys walk the grid; changing the month keeps the selection.
  await festival.press("ArrowLeft");
  assert.equal(await page.getByTestId("calendar.detailDate").innerText(), "2026-02-16");
  await page.getByTestId("calendar.nextMonth").click();
  assert.equal(await page.getByTestId("calendar.month").innerText(), "2026 年 3 月");
  assert.equal(await page.getByTestId("calendar.detailDate").innerText(), "2026-02-16");
  await page.getByTestId("calendar.today").click();
  assert.equal(await page.getByTestId("calendar.month").innerText(), "2026 年 2 月");
  assert.equal(await page.getByTestId("calendar.detailDate").innerText(), "2026-02-10");
  await page.close();
});

test("a projected year says 预计 with a hover text, and a year without a schedule never calls 春节 a working day", async () => {
  const page = await browser.newPage();
  await page.clock.install({ time: new Date(2027, 1, 1, 9, 30) });
  await page.goto(host.url);
  await waitForShell(page);
  await page.getByTestId("nav.calendar").click();
  await page.getByTestId("calendar.view").waitFor();

  const festival = page.locator('[data-date="2027-02-06"]');
  assert.equal(await festival.getByTestId("calendar.badge").getAttribute("title"), "春节（预计）");
  const schedule = page.getByTestId("calendar.schedule");
  assert.equal(await schedule.innerText(), "2027 年放假安排为预计");
  assert.match(await schedule.getAttribute("title"), /^2027 年的放假安排还没有公布/);
  await festival.click();
  assert.equal(await page.getByTestId("calendar.kind").innerText(), "放假 · 春节 · 预计");
  assert.match(await page.getByTestId("calendar.kind").getAttribute("title"), /以国务院办公厅的通知为准/);

  for (let i = 0; i < 11; i++) await page.getByTestId("calendar.nextMonth").click();
  assert.equal(await page.getByTestId("calendar.month").innerText(), "2028 年 1 月");
  const unknown = page.locator('[data-date="2028-01-26"]');
  assert.equal(await unknown.getByTestId("calendar.label").innerText(), "春节");
  await unknown.click();
  assert.equal(await page.getByTestId("calendar.kind").innerText(), "暂无 2028 年放假安排");
  assert.equal(await page.getByTestId("calendar.schedule").innerText(), "暂无 2028 年放假安排");
  await page.close();
});
