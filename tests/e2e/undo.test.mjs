// Undo and redo, the undo toast and the confirm before an import, and the order of cards
// within a board column and among the key tasks, as a user drives them, against the real host
// in serve mode.

import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, waitForShell } from "./harness.mjs";
import { card, column, openSection, pressOnCard, quickAdd, storedWhen, taskNamed } from "./work.mjs";

let browser;
let host;

before(async () => {
  hostBinary();
  browser = await launchBrowser();
  host = await startHost();
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

/** The page's day: its clock is set to a Thursday morning, so no test meets a midnight. */
const TODAY = "2026-03-05";

/** A page on a fresh document without reminders, its clock running from 10:00 of TODAY. */
async function freshPage() {
  const page = await browser.newPage();
  await page.clock.install({ time: new Date(2026, 2, 5, 10, 0) });
  await page.goto(host.url);
  await waitForShell(page);
  await page.evaluate(() => {
    window.__HM_STORE__.ops.reset();
    window.__HM_STORE__.ops.updateSettings({ clockInRemind: false, clockOutRemind: false, waterRemindOn: false, standRemindOn: false });
  });
  for (const dismiss of await page.getByTestId("layer.banners").getByRole("button", { name: "知道了" }).all()) await dismiss.click();
  return page;
}

const toast = (page) => page.getByTestId("toast.undo");
const toastText = (page) => page.getByTestId("toast.undo.text").innerText();
const titles = (page, status) => column(page, status).getByTestId("board.card.title").allInnerTexts();
const documentOf = (page) => page.evaluate(() => window.__HM_STORE__.state);

test("a deleted task comes back with its minutes from the toast, and Ctrl+Z / Ctrl+Shift+Z follow outside text fields", async () => {
  const page = await freshPage();
  await openSection(page, "plan");
  await quickAdd(page, "整理会议纪要");
  await pressOnCard(page, "整理会议纪要", "开始计时");
  await page.clock.fastForward(25 * 60_000);
  await page.clock.resume();
  await pressOnCard(page, "整理会议纪要", "暂停计时");
  await card(page, "整理会议纪要").getByTestId("board.card.spent").getByText("25 分钟").waitFor();

  await pressOnCard(page, "整理会议纪要", "删除");
  await card(page, "整理会议纪要").getByRole("group", { name: "删除这条？" }).getByRole("button", { name: "删除" }).click();
  await toast(page).waitFor();
  assert.equal(await toastText(page), "已删除");
  assert.equal(await card(page, "整理会议纪要").count(), 0);
  await storedWhen(host, (d) => !taskNamed(d, "整理会议纪要"), "the deletion in the database");

  await toast(page).getByRole("button", { name: "撤销" }).click();
  await card(page, "整理会议纪要").getByTestId("board.card.spent").getByText("25 分钟").waitFor();
  assert.equal(await toastText(page), "已撤销「删除任务」");
  const back = await storedWhen(host, (d) => taskNamed(d, "整理会议纪要"), "the task back in the database");
  assert.ok(Math.abs(taskNamed(back, "整理会议纪要").spentMin - 25) < 0.1);

  // The keys, with the focus outside any text field.
  await page.getByTestId("section.title").click();
  await page.keyboard.press("Control+Shift+Z");
  await until(page, async () => (await card(page, "整理会议纪要").count()) === 0, "the redone deletion");
  assert.equal(await toastText(page), "已重做「删除任务」");
  await page.keyboard.press("Control+z");
  await card(page, "整理会议纪要").waitFor();
  await page.keyboard.press("Control+y");
  await until(page, async () => (await card(page, "整理会议纪要").count()) === 0, "Ctrl+Y");
  await page.keyboard.press("Control+z");
  await card(page, "整理会议纪要").waitFor();

  // In a text field Ctrl+Z undoes the typing, and the document stays as it is.
  const input = page.getByTestId("board.quickInput");
  await input.fill("写一半");
  await input.press("Control+z");
  assert.equal(await input.inputValue(), "");
  assert.equal(await card(page, "整理会议纪要").count(), 1);
  await page.close();
});

test("the header's 撤销 names the step it takes back, and takes back a status change", async () => {
  const page = await freshPage();
  await openSection(page, "plan");
  await quickAdd(page, "回复邮件");
  await pressOnCard(page, "回复邮件", "标记完成");
  const button = page.getByTestId("header.undo");
  await until(page, async () => (await button.getAttribute("title")) === "撤销「改状态」（Ctrl Z）", "the hint of the status change");
  await button.click();
  await until(page, async () => (await titles(page, "todo")).includes("回复邮件"), "the card back in 待完成");
  assert.equal((await documentOf(page)).tasks.find((t) => t.title === "回复邮件").doneAt, null);
  assert.equal(await toastText(page), "已撤销「改状态」");
  assert.equal(await button.getAttribute("title"), "撤销「新建任务」（Ctrl Z）");
  await page.close();
});

/** Waits in page time: the page clock may be installed. */
async function until(page, check, what) {
  for (let i = 0; i < 100; i++) {
    if (await check()) return;
    await page.waitForTimeout(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

test("算了 in the end-of-day list deletes the task, and the toast over the dialog brings it back with its minutes", async () => {
  const page = await freshPage();
  const id = await page.evaluate((today) => {
    const ops = window.__HM_STORE__.ops;
    const t = ops.addTask({ title: "改完宣传稿", planDate: today });
    ops.updateTask(t, { spentMin: 40 });
    return t;
  }, TODAY);
  await page.getByTestId("dashboard.footer.endOfDay").click();
  const row = page.getByTestId("endOfDay.task").filter({ hasText: "改完宣传稿" });
  await row.getByRole("button", { name: "算了" }).click();
  await row.waitFor({ state: "detached" });
  assert.equal(await toastText(page), "已删除");
  await toast(page).getByRole("button", { name: "撤销" }).click();
  await row.waitFor();
  assert.equal((await documentOf(page)).tasks.find((t) => t.id === id).spentMin, 40);
  assert.equal(await page.getByTestId("dialog.endOfDay").count(), 1, "the dialog stays open");
  await page.close();
});

test("a report generated over the user's own text, and 现在就收工, offer their undo", async () => {
  const page = await freshPage();
  await openSection(page, "logs");
  await page.getByTestId("logs.tab.weekly").click();
  const editor = page.getByTestId("logs.weekEditor");
  await editor.fill("本周：我自己写的总结");
  await page.getByTestId("logs.generateWeek").click();
  assert.equal(await toastText(page), "已重新生成周报");
  assert.notEqual(await editor.inputValue(), "本周：我自己写的总结");
  await toast(page).getByRole("button", { name: "撤销" }).click();
  // The field follows the report the undo put back.
  await until(page, async () => (await editor.inputValue()) === "本周：我自己写的总结", "the report back in the field");

  await openSection(page, "remind");
  await page.getByRole("button", { name: "现在就收工" }).click();
  assert.equal(await toastText(page), "已收工");
  assert.equal(typeof (await documentOf(page)).logs[TODAY].clockOut, "number");
  await toast(page).getByRole("button", { name: "撤销" }).click();
  await page.getByRole("button", { name: "现在就收工" }).waitFor();
  assert.equal((await documentOf(page)).logs[TODAY].clockOut, null);
  await page.close();
});

test("删掉 on a sticky offers its undo, and the sticky comes back with its text, colour and pin", async () => {
  const page = await freshPage();
  await page.evaluate(() => {
    const ops = window.__HM_STORE__.ops;
    const id = ops.addSticky("周五前交报销单", "pink");
    ops.updateSticky(id, { pinned: true });
    ops.addSticky("另一张", "green");
  });
  await openSection(page, "sticky");
  const note = page.getByTestId("sticky.note").first();
  assert.equal(await note.getByTestId("sticky.text").inputValue(), "周五前交报销单");
  await note.hover();
  await note.getByTestId("sticky.delete").click();
  assert.equal(await toastText(page), "已删除");
  assert.deepEqual((await documentOf(page)).stickies.map((s) => s.content), ["另一张"]);
  await storedWhen(host, (d) => d.stickies.length === 1, "the deletion in the database");
  await toast(page).getByRole("button", { name: "撤销" }).click();
  await until(page, async () => (await page.getByTestId("sticky.note").count()) === 2, "the sticky back");
  assert.deepEqual(await page.getByTestId("sticky.text").evaluateAll((els) => els.map((e) => e.value)), ["周五前交报销单", "另一张"]);
  // Back at its place in the list, newest first; the pinned one is drawn first.
  assert.deepEqual((await documentOf(page)).stickies.map(({ content, color, pinned }) => ({ content, color, pinned })), [
    { content: "另一张", color: "green", pinned: false },
    { content: "周五前交报销单", color: "pink", pinned: true },
  ]);
  await page.close();
});

test("an import asks first and can be undone whole, settings included", async () => {
  const page = await freshPage();
  await page.evaluate(() => {
    const ops = window.__HM_STORE__.ops;
    ops.addTask({ title: "原来的任务", planDate: "2026-03-05" });
    ops.updateSettings({ ownerName: "小林" });
  });
  const file = join(mkdtempSync(join(tmpdir(), "hm-e2e-undo-")), "旧备份.json");
  writeFileSync(file, JSON.stringify({ tasks: [{ id: "t_old", title: "备份里的任务", status: "todo", priority: 2, planDate: "2026-03-01" }], settings: { ownerName: "老王" } }));
  await openSection(page, "settings");
  await page.getByTestId("settings.importFile").setInputFiles(file);
  await page.getByTestId("confirm").waitFor();
  assert.deepEqual(await page.getByTestId("confirm").locator("p").allInnerTexts(), ["用「旧备份.json」替换现在的数据？", "现在的 1 条任务和全部设置都会换成备份里的，导入后还能撤销。"]);
  await page.getByTestId("confirm.ok").click();
  await page.getByText("导入成功，数据已替换").waitFor();
  assert.equal(await toastText(page), "已导入备份");
  assert.deepEqual((await documentOf(page)).tasks.map((t) => t.title), ["备份里的任务"]);

  await toast(page).getByRole("button", { name: "撤销" }).click();
  await until(page, async () => (await documentOf(page)).settings.ownerName === "小林", "the undone import");
  assert.deepEqual((await documentOf(page)).tasks.map((t) => t.title), ["原来的任务"]);
  await storedWhen(host, (d) => d.settings.ownerName === "小林" && taskNamed(d, "原来的任务") && !taskNamed(d, "备份里的任务"), "the document from before in the database");
  await page.close();
});

test("cards keep the order they are dragged or keyed to within a column, over a reload; so do the key tasks", async () => {
  const page = await freshPage();
  await openSection(page, "plan");
  for (const title of ["甲", "乙", "丙"]) await quickAdd(page, title);
  assert.deepEqual(await titles(page, "todo"), ["甲", "乙", "丙"]);

  // 丙 dropped on the upper half of 甲 goes before it.
  await card(page, "丙").dragTo(card(page, "甲"), { targetPosition: { x: 30, y: 4 } });
  await until(page, async () => (await titles(page, "todo"))[0] === "丙", "the drop");
  assert.deepEqual(await titles(page, "todo"), ["丙", "甲", "乙"]);
  assert.equal((await documentOf(page)).tasks.find((t) => t.title === "丙").status, "todo", "a move within the column keeps the status");

  // Alt+↓ on the focused card moves it one place down, and it keeps the focus.
  await card(page, "丙").focus();
  await page.keyboard.press("Alt+ArrowDown");
  await until(page, async () => (await titles(page, "todo"))[1] === "丙", "Alt+↓");
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "丙");
  await page.keyboard.press("Alt+ArrowDown");
  await until(page, async () => (await titles(page, "todo"))[2] === "丙", "Alt+↓ again");
  // Ctrl+Z takes the last move back.
  await page.keyboard.press("Control+z");
  await until(page, async () => (await titles(page, "todo"))[1] === "丙", "the undone move");
  assert.deepEqual(await titles(page, "todo"), ["甲", "丙", "乙"]);

  // A card dropped between two cards of another column lands there and takes its status.
  await pressOnCard(page, "甲", "标记完成");
  await pressOnCard(page, "乙", "标记完成");
  // 乙 first stands in view and still (it celebrates being done): a drag measured while the board
  // moved under it never started.
  await card(page, "乙").scrollIntoViewIfNeeded();
  await card(page, "丙").dragTo(card(page, "乙"), { targetPosition: { x: 30, y: 4 } });
  await until(page, async () => (await titles(page, "done")).length === 3, "the drop on 已完成");
  assert.deepEqual(await titles(page, "done"), ["甲", "丙", "乙"]);

  // The key tasks: the third dragged onto the first slot.
  await page.evaluate((today) => {
    const s = window.__HM_STORE__;
    const ids = ["甲", "乙", "丙"].map((title) => s.state.tasks.find((t) => t.title === title).id);
    s.ops.setTop3(today, ids);
  }, TODAY);
  const slots = page.getByTestId("plan.keyTasks.slot");
  const slotTitles = () => slots.locator(".key-text .link").allInnerTexts();
  const before = await slotTitles();
  await slots.nth(2).dragTo(slots.nth(0));
  await until(page, async () => (await slotTitles())[0] === before[2], "the key task drop");
  const keyed = await slotTitles();
  assert.deepEqual(keyed, [before[2], before[0], before[1]]);
  await slots.nth(0).locator(".key-text .link").focus();
  await page.keyboard.press("Alt+ArrowRight");
  await until(page, async () => (await slotTitles())[1] === keyed[0], "Alt+→ on a key task");
  const final = await slotTitles();
  const board = await titles(page, "done");

  await storedWhen(host, (d) => d.tasks.filter((t) => typeof t.order === "number").length >= 3, "the places in the database");
  await page.reload();
  await waitForShell(page);
  await openSection(page, "plan");
  assert.deepEqual(await titles(page, "done"), board);
  assert.deepEqual(await slotTitles(), final);
  await page.close();
});
