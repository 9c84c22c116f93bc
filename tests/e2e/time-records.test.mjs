// Time you can correct, in serve mode: a session's end moved in the logs view's records, a rule
// for a program that files a sampled slice again, and a report of last week in the statistics.

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";
import { hostBinary, launchBrowser, recordCommands, startHost, todayAt, until, waitForShell } from "./harness.mjs";
import { openSection, storedWhen } from "./work.mjs";

let browser;
let host;
let dir;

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
  if (dir) rmSync(dir, { recursive: true, force: true });
  dir = null;
});

/** A fresh installation whose host holds `usage` as its samples, and the main window at `moment` (or noon of the suite's day). */
async function open({ moment, usage } = {}) {
  dir = mkdtempSync(join(tmpdir(), "hm-e2e-records-"));
  if (usage) {
    mkdirSync(join(dir, "cn.hemiao.hmdesktop"));
    writeFileSync(join(dir, "cn.hemiao.hmdesktop", "usage.json"), JSON.stringify(usage));
  }
  host = await startHost({ dir });
  const page = await browser.newPage();
  await page.clock.setFixedTime(moment ?? todayAt(12));
  await page.goto(host.url);
  await waitForShell(page);
  return page;
}

const task = (id, title, planDate, entries, fields = {}) => ({
  id, projectId: null, groupId: null, title, note: "", status: "todo", priority: 2, isTop3: false, planDate, estimateMin: null,
  spentMin: entries.reduce((n, e) => n + (e.end - e.start) / 60000, 0), postponeCount: 0, createdAt: 1, updatedAt: 1, doneAt: null,
  subtasks: [], entries, ...fields,
});

const replace = (page, parts) => page.evaluate((p) => {
  const s = window.__HM_STORE__;
  s.ops.replaceState({ ...s.state, ...p });
}, parts);

test("moving a session's end changes the day's timed total and the task's minutes; 补一段 adds one", async () => {
  const at = (h, m = 0) => new Date(2026, 2, 5, h, m).getTime();
  const page = await open({ moment: new Date(2026, 2, 5, 16) });
  await replace(page, {
    tasks: [
      task("t_a", "写方案", "2026-03-05", [{ id: "e_1", start: at(9), end: at(10), source: "timer" }]),
      task("t_b", "回邮件", "2026-03-05", []),
    ],
  });
  await openSection(page, "logs");
  const records = page.getByTestId("records");
  assert.equal(await records.getByTestId("records.timed").innerText(), "计时 1 小时");
  await records.getByTestId("records.row").filter({ hasText: "写方案" }).click();
  await records.getByTestId("records.end").fill("10:45");
  await records.getByTestId("records.save").click();
  await until(async () => (await records.getByTestId("records.timed").innerText()) === "计时 1 小时 45 分", { what: "the new total" });
  assert.match(await records.getByTestId("records.row").filter({ hasText: "写方案" }).innerText(), /09:00–10:45/);

  // A forgotten half hour on another task, over the end of the first session: that one gives way.
  await records.getByTestId("records.add").click();
  const editor = records.getByTestId("records.newSession");
  await editor.getByTestId("records.task").selectOption({ label: "回邮件" });
  await editor.getByTestId("records.start").fill("10:30");
  await editor.getByTestId("records.end").fill("11:00");
  await editor.getByTestId("records.save").click();
  await until(async () => (await records.getByTestId("records.timed").innerText()) === "计时 2 小时", { what: "the total with the added session" });
  const doc = await storedWhen(host, (d) => d.tasks.find((t) => t.id === "t_b")?.entries?.length === 1, "the added session stored");
  assert.deepEqual(doc.tasks.map((t) => [t.title, t.spentMin]), [["写方案", 90], ["回邮件", 30]]);
  assert.deepEqual(doc.tasks[0].entries.map((e) => [e.start, e.end]), [[at(9), at(10, 30)]]);

  // A time that cannot be read is said, and nothing changes.
  await records.getByTestId("records.row").filter({ hasText: "回邮件" }).click();
  await records.getByTestId("records.start").fill("十点");
  await records.getByTestId("records.save").click();
  assert.equal(await records.getByTestId("records.problem").innerText(), "时间要写成 时:分，比如 09:30");
  // Escape leaves the editor; Enter in a field saves.
  await records.getByTestId("records.start").press("Escape");
  assert.equal(await records.getByTestId("records.sessionEditor").count(), 0);
  await records.getByTestId("records.row").filter({ hasText: "回邮件" }).click();
  await records.getByTestId("records.end").fill("11:15");
  await records.getByTestId("records.end").press("Enter");
  await until(async () => (await records.getByTestId("records.timed").innerText()) === "计时 2 小时 15 分", { what: "the total after Enter" });
});

test("a rule added in the settings files the last seven days' slices again: the records show the new category", async () => {
  // The suite's day: the host keeps the last seven days of samples. The slice lies in the day the logs view opens on.
  const start = todayAt(9);
  const usage = [{ id: "u_1", start, end: start + 20 * 60_000, app: "Postman", title: "GET /orders", category: "other" }];
  const page = await open({ moment: start + 3 * 3600_000, usage });
  const calls = recordCommands(page);
  await openSection(page, "logs");
  const row = page.getByTestId("records").getByTestId("records.row").filter({ hasText: "Postman" });
  assert.match(await row.innerText(), /其他/);

  await openSection(page, "settings");
  const rules = page.getByTestId("settings.rules");
  await page.getByTestId("settings.rule.text").fill("postman");
  await page.getByTestId("settings.rule.category").selectOption({ label: "编码" });
  await page.getByTestId("settings.rule.add").click();
  assert.equal(await rules.getByTestId("settings.rule").innerText().then((t) => t.split("\n")[0]), "程序名包含 postman → 编码");
  await until(() => calls.some((c) => c.name === "usage_rules" && JSON.parse(c.body.rules)[0]?.contains === "postman"), { what: "the rules handed to the host" });
  // The built-in table is shown as the host applies it.
  await page.getByTestId("settings.rules.builtin").locator("summary").click();
  assert.match(await page.getByTestId("settings.rules.builtin").innerText(), /编码 · 程序名包含\ncode、devenv/);

  await page.getByTestId("settings.rules.apply").click();
  assert.equal(await page.getByTestId("settings.rules.applied").innerText(), "最近 7 天有 1 段改了归类");
  assert.match((await host.command("usage_list", { since: 0 })).value, /"category":"coding"/);

  await openSection(page, "logs");
  await until(async () => /编码/.test(await row.innerText()), { what: "the slice filed as 编码" });
});

test("a sampled slice given to a project, and last week chosen in the statistics with its totals against the week before", async () => {
  // Wednesday 11 March 2026; last week is 2 to 8 March.
  const at = (day, h, m = 0) => new Date(2026, 2, day, h, m).getTime();
  const page = await open({ moment: new Date(2026, 2, 11, 15) });
  await replace(page, {
    projects: [{ id: "p_1", name: "官网改版", color: "#6ba348", archived: false, groupIds: [] }],
    tasks: [
      task("t_a", "写方案", "2026-03-03", [{ id: "e_1", start: at(3, 9), end: at(3, 11), source: "timer" }], { projectId: "p_1", status: "done", doneAt: at(3, 11) }),
      task("t_b", "对接口", "2026-02-25", [{ id: "e_2", start: new Date(2026, 1, 25, 9).getTime(), end: new Date(2026, 1, 25, 9, 30).getTime(), source: "timer" }], { projectId: "p_1" }),
    ],
    slices: [{ id: "s_1", start: at(4, 14), end: at(4, 14, 40), app: "WeChat", title: "项目群", category: "chat", taskId: null }],
  });
  // In the records of 4 March the WeChat slice goes to the project.
  await openSection(page, "logs");
  await page.getByTestId("logs.day.2026-03-04").click();
  const records = page.getByTestId("records");
  await records.getByTestId("records.row").filter({ hasText: "WeChat" }).click();
  await records.getByTestId("records.assign").selectOption({ label: "官网改版" });
  await records.getByTestId("records.save").click();
  assert.match(await records.getByTestId("records.row").filter({ hasText: "WeChat" }).innerText(), /沟通 → 官网改版/);

  await openSection(page, "stats");
  const range = page.getByTestId("stats.range");
  await range.getByTestId("stats.range.lastWeek").click();
  assert.equal(await range.getByTestId("stats.range.label").innerText(), "3月2日–3月8日");
  assert.equal(await range.getByTestId("stats.range.against").innerText(), "比上上周（2月23日–3月1日）");
  const tiles = await range.getByTestId("stats.range.tile").allInnerTexts();
  assert.deepEqual(tiles.map((t) => t.split("\n")), [["计时", "2 小时", "+1 小时 30 分"], ["深度", "0 分钟", "持平"], ["沟通", "40 分钟", "+40 分钟"], ["完成", "1 项", "+1 项"]]);
  assert.deepEqual((await range.getByTestId("stats.range.projects.row").allInnerTexts()).map((t) => t.split("\n").slice(0, 2)), [["官网改版", "2 小时 40 分"]]);
  assert.match(await range.getByTestId("stats.range.note").innerText(), /只保留最近 7 天/);
  // This week has none of it.
  await range.getByTestId("stats.range.thisWeek").click();
  assert.equal(await range.getByTestId("stats.range.projects").getByText("这段时间没有计时，也没有归到项目的时间").count(), 0);
  assert.match(await range.getByTestId("stats.range.projects.row").first().innerText(), /官网改版\n0 分钟\n−2 小时 40 分/);
});
