// Planning beyond the day's board, as a user drives it against the real host in serve mode:
// searching everything, tags typed into titles, planning from the calendar, the 全部任务 board
// and taking a key task out of its slot.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, until, waitForShell } from "./harness.mjs";
import { card, column, openSection, quickAdd, storedWhen, taskNamed } from "./work.mjs";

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

/** A page on a fresh document at Thursday 5 March 2026, 10:00, without reminders. */
async function freshPage() {
  const page = await browser.newPage();
  await page.clock.install({ time: new Date(2026, 2, 5, 10, 0) });
  await page.goto(host.url);
  await waitForShell(page);
  await page.evaluate(() => {
    window.__HM_STORE__.ops.reset();
    window.__HM_STORE__.ops.updateSettings({ clockInRemind: false, clockOutRemind: false, waterRemindOn: false, standRemindOn: false });
  });
  return page;
}

const search = (page) => page.getByRole("dialog", { name: "搜索" });

test("the search finds a task by a step's text and opens its editor; arrows choose, Escape gives the focus back", async () => {
  const page = await freshPage();
  await page.evaluate(() => {
    const ops = window.__HM_STORE__.ops;
    ops.addTask({ title: "整理宣传素材", planDate: "2026-03-02", subtasks: [{ id: "sub_1", title: "联系摄影师要原图", done: false }] });
    ops.addTask({ title: "摄影师合同续签", planDate: "2026-03-05" });
    ops.addSticky("周五前把摄影师的发票交财务", "lemon");
  });

  // Escape closes the panel and the focus goes back where it was.
  await page.getByTestId("nav.logs").focus();
  await page.keyboard.press("Control+F");
  await search(page).waitFor();
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.testid), "search.input");
  await page.keyboard.press("Escape");
  await search(page).waitFor({ state: "detached" });
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.testid), "nav.logs");

  // The header's button opens it too; the step's words find the task, marked where they matched.
  await page.getByTestId("header.search").click();
  await page.getByTestId("search.input").fill("原图");
  const tasks = page.getByTestId("search.group.task");
  await tasks.getByTestId("search.hit").first().waitFor();
  assert.equal(await tasks.getByTestId("search.hit").count(), 1);
  assert.match(await tasks.innerText(), /整理宣传素材[\s\S]*步骤 · 联系摄影师要原图/);
  assert.equal(await tasks.locator("mark").innerText(), "原图");
  await page.keyboard.press("Enter");

  const editor = page.getByRole("dialog", { name: "编辑任务" });
  await editor.waitFor();
  await page.getByTestId("section.plan").waitFor();
  assert.equal(await page.getByTestId("editor.title").inputValue(), "整理宣传素材");
  assert.equal(await page.getByTestId("plan.scope.all").getAttribute("aria-pressed"), "true", "a task of another day opens under 全部任务");
  await page.keyboard.press("Escape");
  await editor.waitFor({ state: "detached" });

  // One word in three kinds: the arrows move through them in order, Enter opens the sticky where it lives.
  await page.keyboard.press("Control+F");
  await page.getByTestId("search.input").fill("摄影师");
  await page.getByTestId("search.group.sticky").waitFor();
  const hits = page.getByTestId("search.hit");
  assert.deepEqual(await hits.evaluateAll((els) => els.map((e) => e.dataset.kind)), ["task", "task", "sticky"]);
  // A key press is drawn a moment later: wait for the mark to move rather than read it at once.
  const chosen = (n, what) => until(async () => (await hits.nth(n).getAttribute("aria-selected")) === "true", { what });
  await chosen(0, "the first hit chosen");
  await page.keyboard.press("ArrowDown");
  await chosen(1, "the second hit chosen");
  await page.keyboard.press("ArrowDown");
  await chosen(2, "the third hit chosen");
  await page.keyboard.press("ArrowDown");
  await chosen(0, "the arrows wrap around");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Enter");
  await page.getByTestId("section.sticky").waitFor();
  const selected = await page.evaluate(() => {
    const el = document.activeElement;
    return el instanceof HTMLTextAreaElement ? el.value.slice(el.selectionStart, el.selectionEnd) : null;
  });
  assert.equal(selected, "摄影师", "the sticky's text is focused with the match selected");
  await page.close();
});

test("a tag typed in a title filters the board and shows on its card", async () => {
  const page = await freshPage();
  await openSection(page, "plan");
  const input = page.getByTestId("board.quickInput");
  for (const title of ["写周报 #宣传", "机房巡检 #机房", "排版简报 #宣传"]) {
    await input.fill(title);
    await input.press("Enter");
  }
  await card(page, "写周报").waitFor();
  assert.deepEqual(await card(page, "写周报").getByTestId("board.card.tag").allInnerTexts(), ["#宣传"]);

  const tags = page.getByTestId("plan.tags");
  assert.match(await tags.innerText(), /全部\s*#宣传\s*2\s*#机房\s*1/);
  await tags.getByRole("button", { name: /#机房/ }).click();
  assert.deepEqual(await column(page, "todo").getByTestId("board.card.title").allInnerTexts(), ["机房巡检"]);
  assert.equal(await page.getByTestId("plan.count.todo").innerText(), "待完成\n1");
  assert.equal(await page.getByTestId("plan.keyTasks").count(), 0, "the key tasks are for the unfiltered day");
  // A task added while the filter is on takes its tag, so it stays in view.
  await input.fill("更换机房 UPS 电池");
  await input.press("Enter");
  await card(page, "更换机房 UPS 电池").waitFor();
  assert.deepEqual(await card(page, "更换机房 UPS 电池").getByTestId("board.card.tag").allInnerTexts(), ["#机房"]);

  // A tag on a card filters by it as well.
  await tags.getByRole("button", { name: "全部" }).click();
  await card(page, "写周报").getByTestId("board.card.tag").click();
  assert.deepEqual(await column(page, "todo").getByTestId("board.card.title").allInnerTexts(), ["写周报", "排版简报"]);

  const doc = await storedWhen(host, (d) => taskNamed(d, "写周报 #宣传") && taskNamed(d, "更换机房 UPS 电池 #机房"), "the tasks with their tags in the titles");
  assert.equal(taskNamed(doc, "写周报 #宣传").planDate, "2026-03-05");
  await page.close();
});

test("a task added on a calendar day shows on that day's plan, with its day on the 全部任务 board", async () => {
  const page = await freshPage();
  await openSection(page, "calendar");
  await page.locator('[data-date="2026-03-09"]').click();
  assert.equal(await page.getByTestId("calendar.detailDate").innerText(), "2026-03-09");
  const add = page.getByTestId("calendar.addTask");
  await add.fill("准备周一例会材料");
  await add.press("Enter");
  await page.getByTestId("calendar.tasks").getByText("准备周一例会材料").waitFor();
  assert.equal(await add.inputValue(), "");
  assert.match(await page.locator('[data-date="2026-03-09"]').innerText(), /0\/1 完成/);
  const doc = await storedWhen(host, (d) => taskNamed(d, "准备周一例会材料"), "the task in the database");
  assert.equal(taskNamed(doc, "准备周一例会材料").planDate, "2026-03-09");

  await openSection(page, "plan");
  assert.equal(await card(page, "准备周一例会材料").count(), 0, "not on today's plan");
  await page.getByTestId("plan.scope.all").click();
  assert.equal(await card(page, "准备周一例会材料").getByTestId("board.card.day").innerText(), "3月9日");

  // On Monday it is on the day's plan.
  await page.getByTestId("plan.scope.today").click();
  await page.clock.setSystemTime(new Date(2026, 2, 9, 9, 0));
  await card(page, "准备周一例会材料").waitFor();
  await page.close();
});

test("done cards under 全部任务 fold by the day they were done; a key task leaves its slot", async () => {
  const page = await freshPage();
  await page.clock.setSystemTime(new Date(2026, 2, 4, 17, 0));
  await page.evaluate(() => {
    const ops = window.__HM_STORE__.ops;
    for (const title of ["周三交的报表", "周三的会议纪要"]) ops.setStatus(ops.addTask({ title, planDate: "2026-03-04" }), "done");
  });
  await page.clock.setSystemTime(new Date(2026, 2, 5, 10, 5));
  await page.evaluate(() => {
    const ops = window.__HM_STORE__.ops;
    ops.setStatus(ops.addTask({ title: "今天的周报", planDate: "2026-03-05" }), "done");
    const key = ops.addTask({ title: "今天的要事", planDate: "2026-03-05" });
    ops.setTop3("2026-03-05", [key]);
  });
  // The views follow the clock's next tick back to Thursday.
  await page.getByTestId("header.date").getByText("3月5日 周四").waitFor();
  await openSection(page, "plan");

  // The key task leaves its slot and stays on the board.
  const slots = page.getByTestId("plan.keyTasks");
  assert.match(await slots.innerText(), /今天的要事/);
  await slots.getByRole("button", { name: "移出要事" }).click();
  assert.equal(await slots.getByTestId("plan.keyTasks.slot").count(), 0);
  await card(page, "今天的要事").waitFor();

  await page.getByTestId("plan.scope.all").click();
  const days = column(page, "done").getByTestId("board.doneDay");
  const heads = await days.getByTestId("board.doneDay.toggle").allInnerTexts();
  assert.deepEqual(heads.map((t) => t.replace(/\s+/g, " ")), ["› 今天 1", "› 昨天 2"]);
  assert.equal(await column(page, "done").getByTestId("board.card").count(), 1, "only the latest day is open");
  await days.nth(1).getByTestId("board.doneDay.toggle").click();
  assert.equal(await column(page, "done").getByTestId("board.card").count(), 3);
  assert.equal(await page.getByTestId("board.count.done").innerText(), "3");
  await page.close();
});
