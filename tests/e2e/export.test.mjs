// Export for other tools from the statistics' range report: the time records as CSV into
// data/导出 with a byte-order mark, the calendar as an .ics file without one, and a download
// in browser mode.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, startStaticServer, until, waitForShell } from "./harness.mjs";
import { openSection } from "./work.mjs";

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

const at = (day, h, m = 0) => new Date(2026, 2, day, h, m).getTime();
const task = (id, title, planDate, entries, fields = {}) => ({
  id, projectId: null, groupId: null, title, note: "", status: "todo", priority: 2, isTop3: false, planDate, estimateMin: null,
  spentMin: entries.reduce((n, e) => n + (e.end - e.start) / 60000, 0), postponeCount: 0, createdAt: 1, updatedAt: 1, doneAt: null,
  subtasks: [], entries, ...fields,
});
const WEEK = [
  task("t_a", "写方案, 初稿", "2026-03-03", [{ id: "e_1", start: at(3, 9), end: at(3, 10, 30), source: "timer" }]),
  task("t_b", "=回邮件", "2026-03-05", [{ id: "e_2", start: at(5, 14), end: at(5, 14, 30), source: "manual" }]),
];

async function openStats(url) {
  const page = await browser.newPage();
  await page.clock.setFixedTime(new Date(2026, 2, 5, 16));
  await page.goto(url);
  await waitForShell(page);
  await page.evaluate((tasks) => {
    const s = window.__HM_STORE__;
    s.ops.replaceState({ ...s.state, tasks });
  }, WEEK);
  await openSection(page, "stats");
  return page;
}

test("the week's time records land in the export folder as CSV, the plan as .ics", async () => {
  host = await startHost();
  const page = await openStats(host.url);
  await page.getByTestId("stats.export.entries").click();
  const csv = join(host.folder, "data", "导出", "禾苗助手时间记录-2026-03-02至2026-03-08.csv");
  await until(async () => (await page.getByTestId("stats.exported").innerText().catch(() => "")) === `已导出：${csv}`, { what: "the CSV export notice" });
  const bytes = readFileSync(csv);
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.deepEqual(bytes.subarray(3).toString("utf8").split("\r\n"), [
    "日期,开始,结束,时长（分钟）,来源,任务,项目,类别,程序,窗口标题",
    '2026-03-03,2026-03-03 09:00,2026-03-03 10:30,90,计时,"写方案, 初稿",,,,',
    "2026-03-05,2026-03-05 14:00,2026-03-05 14:30,30,补记,'=回邮件,,,,",
    "",
  ]);

  await page.getByTestId("stats.export.calendar").click();
  const ics = join(host.folder, "data", "导出", "禾苗助手日历.ics");
  await until(async () => (await page.getByTestId("stats.exported").innerText()) === `已导出：${ics}`, { what: "the calendar export notice" });
  const calendar = readFileSync(ics, "utf8");
  assert.ok(calendar.startsWith("BEGIN:VCALENDAR\r\n"), "no byte-order mark before BEGIN");
  assert.match(calendar, /\r\nUID:task-t_a@hmdesktop\.hemiao\.cn\r\nDTSTAMP:\d{8}T\d{6}Z\r\nDTSTART;VALUE=DATE:20260303\r\n/);
});

test("without the host the CSV is a download under its name", async () => {
  const server = await startStaticServer();
  try {
    const page = await openStats(`${server.origin}/`);
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByTestId("stats.export.tasks").click()]);
    assert.equal(download.suggestedFilename(), "禾苗助手任务-2026-03-02至2026-03-08.csv");
    const text = readFileSync(await download.path(), "utf8");
    assert.ok(text.startsWith("\ufeff计划日期,任务,"), "the download carries the byte-order mark");
    assert.equal(await page.getByTestId("stats.exported").innerText(), "已导出：禾苗助手任务-2026-03-02至2026-03-08.csv");
  } finally {
    await server.close();
  }
});
