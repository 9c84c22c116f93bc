// The plan view, the board, the task editor, the projects view and the time axis, as a user
// drives them, against the real host in serve mode.

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, todayAt, waitForShell } from "./harness.mjs";
import { card, column, dragOnto, openSection, pressOnCard, quickAdd, storedWhen, taskNamed, todayKey } from "./work.mjs";

let browser;
let host;
// Every page runs from 11:00 of the suite's day: no test crosses midnight, and the time axis's
// slices lie before it.
const midnight = todayAt(0);
const at = (minutes) => midnight + minutes * 60_000;
const DAY = todayKey(new Date(midnight));

before(async () => {
  hostBinary();
  // What the sampler would have written this morning: the host reads it at start.
  const dir = mkdtempSync(join(tmpdir(), "hm-e2e-plan-"));
  mkdirSync(join(dir, "cn.hemiao.hmdesktop"));
  const slice = (id, from, to, app, category, title = "工作") => ({ id, start: at(from), end: at(to), app, title, category });
  writeFileSync(join(dir, "cn.hemiao.hmdesktop", "usage.json"), JSON.stringify([
    slice("u_1", -30, -10, "Yesterday", "coding"),
    slice("u_2", 9 * 60, 9 * 60 + 45, "Code", "coding", "planRules.ts"),
    slice("u_3", 9 * 60 + 45, 9 * 60 + 45.48, "WeChat", "chat"),
    slice("u_4", 10 * 60, 10 * 60 + 0.5, "WINWORD.EXE", "doc", "周报.docx"),
    slice("u_5", 10 * 60 + 5, 10 * 60 + 20, "Postman", "other"),
  ]));
  browser = await launchBrowser();
  host = await startHost({ dir });
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

/** A page on a fresh document, its clock at 11:00 of the suite's day. */
async function freshPage() {
  const page = await browser.newPage();
  await page.clock.install({ time: at(11 * 60) });
  await page.goto(host.url);
  await waitForShell(page);
  // No reminders: a clock-in banner would sit over the board's corner; and no pet in the page
  // (serve mode shows it), whose greeting would sit over 已顺延's lower edge.
  await page.evaluate(() => {
    window.__HM_STORE__.ops.reset();
    window.__HM_STORE__.ops.updateSettings({ clockInRemind: false, clockOutRemind: false, waterRemindOn: false, standRemindOn: false, petEnabled: false });
  });
  // A banner raised before the settings came may go by itself as they do: then it needs no press.
  for (const dismiss of await page.getByTestId("layer.banners").getByRole("button", { name: "知道了" }).all()) await dismiss.click({ timeout: 2000 }).catch(() => {});
  return page;
}

test("a quick task gets a timer; switching to another task banks its minutes", async () => {
  const page = await freshPage();
  await openSection(page, "plan");
  await quickAdd(page, "核对门户网站改版清单");
  await quickAdd(page, "整理本周宣传素材");
  assert.equal(await page.getByTestId("plan.count.todo").innerText(), "待完成\n2");

  await pressOnCard(page, "核对门户网站改版清单", "开始计时");
  await column(page, "doing").getByText("核对门户网站改版清单").waitFor();
  assert.match(await page.getByTestId("header.running").innerText(), /核对门户网站改版清单/);

  await page.clock.fastForward(12 * 60_000);
  await pressOnCard(page, "整理本周宣传素材", "开始计时");
  await page.getByTestId("header.running").getByText("整理本周宣传素材").waitFor();
  await card(page, "整理本周宣传素材").getByRole("button", { name: "暂停计时" }).waitFor();
  assert.equal(await card(page, "核对门户网站改版清单").getByTestId("board.card.spent").innerText(), "12 分钟");

  await page.clock.runFor(1500);
  const doc = await storedWhen(host, (d) => d.running && taskNamed(d, "整理本周宣传素材")?.id === d.running.taskId, "the switch in the database");
  const first = taskNamed(doc, "核对门户网站改版清单");
  assert.equal(first.planDate, DAY);
  assert.equal(first.status, "doing");
  assert.ok(Math.abs(first.spentMin - 12) < 0.1, `banked ${first.spentMin} minutes`);
  await page.close();
});

test("dragging a card: to 已完成 and back clears doneAt, to 进行中 starts no timer, onto 已顺延 counts again", async () => {
  const page = await freshPage();
  await openSection(page, "plan");
  await quickAdd(page, "机房巡检记录归档");
  const c = card(page, "机房巡检记录归档");

  await dragOnto(page, c, "done");
  await column(page, "done").getByText("机房巡检记录归档").waitFor();
  assert.equal(await page.getByTestId("board.count.done").innerText(), "1");
  let doc = await storedWhen(host, (d) => taskNamed(d, "机房巡检记录归档")?.status === "done", "done in the database");
  assert.equal(typeof taskNamed(doc, "机房巡检记录归档").doneAt, "number");

  await dragOnto(page, c, "todo");
  await column(page, "todo").getByText("机房巡检记录归档").waitFor();
  assert.equal(await column(page, "done").innerText().then((t) => t.includes("空空的，挺好")), true);

  await dragOnto(page, c, "doing");
  await column(page, "doing").getByText("机房巡检记录归档").waitFor();
  assert.equal(await page.getByTestId("header.idle").count(), 1, "no timer runs after the drag");
  doc = await storedWhen(host, (d) => taskNamed(d, "机房巡检记录归档")?.status === "doing", "doing in the database");
  assert.equal(taskNamed(doc, "机房巡检记录归档").doneAt, null);
  assert.equal(doc.running, null);

  // 顺延 once by its button, then once more by dropping the card back on its own column.
  await pressOnCard(page, "机房巡检记录归档", "顺延");
  await column(page, "postponed").getByText("机房巡检记录归档").waitFor();
  await c.hover();
  const buttons = await c.getByRole("button").evaluateAll((bs) => bs.map((b) => b.getAttribute("aria-label")).filter(Boolean));
  assert.deepEqual(buttons, ["开始计时", "标记完成", "编辑", "删除"], "a postponed card offers no 顺延");
  await dragOnto(page, c, "postponed");
  await c.getByTestId("board.card.postponed").getByText("顺延2").waitFor();
  doc = await storedWhen(host, (d) => taskNamed(d, "机房巡检记录归档")?.postponeCount === 2, "two postponements in the database");
  assert.equal(taskNamed(doc, "机房巡检记录归档").planDate, DAY);
  await page.close();
});

test("the board's column under the pointer lights up while a card is dragged", async () => {
  const page = await freshPage();
  await openSection(page, "plan");
  await quickAdd(page, "更新通讯录");
  const box = await column(page, "done").boundingBox();
  await card(page, "更新通讯录").hover();
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 6 });
  await page.mouse.move(box.x + box.width / 2 + 4, box.y + box.height / 2, { steps: 2 });
  assert.match(await column(page, "done").getAttribute("class"), /over/);
  assert.equal(await column(page, "done").getByText("放这里").count(), 1);
  assert.match(await card(page, "更新通讯录").getAttribute("class"), /dragging/);
  await page.mouse.up();
  await column(page, "done").getByText("更新通讯录").waitFor();
  await page.close();
});

test("a card dropped on the in-window pet's greeting lands in the column beneath it", async () => {
  const page = await freshPage();
  await page.setViewportSize({ width: 1080, height: 700 });
  await openSection(page, "plan");
  await quickAdd(page, "盘点会议室设备");
  await page.evaluate(() => window.__HM_STORE__.ops.updateSettings({ deskPetEnabled: false, petEnabled: true }));
  const bubble = page.getByTestId("pet.bubble");
  await bubble.waitFor({ timeout: 8000 });
  const b = await bubble.boundingBox();
  const col = await column(page, "postponed").boundingBox();
  // A spot of the bubble over 已顺延: what the pet covers there is the column's own drop area.
  const x = Math.max(b.x, col.x) + 20;
  const y = Math.min(b.y + b.height, col.y + col.height) - 16;
  assert.ok(x < col.x + col.width && y > col.y && x < b.x + b.width && y > b.y, "the greeting lies over 已顺延");
  assert.equal(await page.evaluate(([px, py]) => document.elementFromPoint(px, py)?.closest('[data-testid="pet.bubble"]') !== null, [x, y]), true);

  await card(page, "盘点会议室设备").hover();
  await page.mouse.down();
  await page.mouse.move(x, y - 30, { steps: 6 });
  await page.mouse.move(x, y, { steps: 3 });
  assert.match(await column(page, "postponed").getAttribute("class"), /over/);
  await page.mouse.up();
  await column(page, "postponed").getByText("盘点会议室设备").waitFor({ timeout: 4000 });
  await storedWhen(host, (d) => taskNamed(d, "盘点会议室设备")?.status === "postponed", "postponed in the database");
  // Once the drag is over, the pet takes the pointer again: a press on it opens its panel.
  await page.getByTestId("inpet.body").click();
  await page.getByTestId("inpet.panel").waitFor();
  await page.close();
});

test("the editor: Ctrl+Enter with an empty title saves nothing; a card is deleted only after consent", async () => {
  const page = await freshPage();
  await openSection(page, "plan");
  await page.getByTestId("plan.new").click();
  const editor = page.getByRole("dialog", { name: "新建任务" });
  await editor.waitFor();
  await page.waitForFunction(() => document.activeElement?.dataset.testid === "editor.title");
  await page.keyboard.press("Control+Enter");
  assert.equal(await editor.count(), 1, "the dialog stays open");
  assert.equal(await page.getByTestId("editor.save").isDisabled(), true);
  await page.getByTestId("editor.title").fill("  写本周周报 ");
  await page.getByRole("button", { name: "高" }).click();
  await page.getByRole("button", { name: "30" }).click();
  await page.getByTestId("editor.step").fill("列提纲");
  await page.getByTestId("editor.step").press("Enter");
  await page.keyboard.press("Control+Enter");
  await editor.waitFor({ state: "detached" });
  const c = card(page, "写本周周报");
  assert.match(await c.innerText(), /预计 30 分钟[\s\S]*高优[\s\S]*0\/1 步/);

  // Escape closes without saving, also after a click on the dialog's own text.
  await c.getByTestId("board.card.title").click();
  await page.getByTestId("editor.title").fill("不该保存的标题");
  await page.keyboard.press("Escape");
  await page.getByRole("dialog").waitFor({ state: "detached" });
  await c.getByTestId("board.card.title").click();
  await page.getByRole("dialog").getByRole("heading", { name: "编辑任务" }).click();
  await page.keyboard.press("Escape");
  await page.getByRole("dialog").waitFor({ state: "detached" });
  assert.equal(await c.getByTestId("board.card.title").innerText(), "写本周周报");

  await pressOnCard(page, "写本周周报", "删除");
  await c.getByText("删除这条？").waitFor();
  await c.getByRole("button", { name: "算了" }).click();
  await pressOnCard(page, "写本周周报", "删除");
  await c.getByRole("button", { name: "删除", exact: true }).click();
  await c.waitFor({ state: "detached" });
  await storedWhen(host, (d) => d.tasks.length === 0, "the deletion in the database");
  await page.close();
});

test("the editor opens over the in-window pet: a click on the pet's spot reaches the backdrop", async () => {
  const page = await freshPage();
  await page.evaluate(() => window.__HM_STORE__.ops.updateSettings({ deskPetEnabled: false, petEnabled: true }));
  const pet = page.getByTestId("inpet.body");
  const spot = await pet.boundingBox();
  await openSection(page, "plan");
  await page.getByTestId("plan.new").click();
  await page.getByTestId("editor").waitFor();
  await page.mouse.click(spot.x + spot.width / 2, spot.y + spot.height / 2);
  await page.getByTestId("editor").waitFor({ state: "detached" });
  assert.equal(await page.getByTestId("inpet.panel").count(), 0, "the pet did not take the click");
  await page.close();
});

test("without a mouse: a focused card shows its buttons, and the editor moves it to another status", async () => {
  const page = await freshPage();
  await openSection(page, "plan");
  await quickAdd(page, "回复用印申请");
  const c = card(page, "回复用印申请");
  await c.focus();
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "回复用印申请");
  await c.getByRole("button", { name: "标记完成" }).waitFor();
  await page.keyboard.press("Enter");
  await page.getByTestId("editor").waitFor();
  await page.getByTestId("editor.status").focus();
  await page.getByTestId("editor.status").selectOption({ label: "已完成" });
  await page.keyboard.press("Control+Enter");
  await column(page, "done").getByText("回复用印申请").waitFor();
  await page.close();
});

test("projects: one carried category is preselected; removing a category keeps its tasks", async () => {
  const page = await freshPage();
  await openSection(page, "projects");
  assert.match(await page.getByTestId("projects.none").innerText(), /还没有项目/);
  await page.getByTestId("projects.groups.new").click();
  await page.getByRole("button", { name: "信息化建设工作" }).click();
  await page.getByTestId("projects.groups.create").click();
  await page.getByTestId("projects.group").getByText("0 个项目用").waitFor();

  await page.getByTestId("projects.new.name").fill("门户网站改版");
  await page.getByTestId("projects.new.all").click();
  await page.getByTestId("projects.new.create").click();
  const projectCard = page.getByTestId("projects.card");
  await projectCard.waitFor();
  assert.equal(await page.getByTestId("projects.group").getByText("1 个项目用").count(), 1);

  await projectCard.getByRole("button", { name: "在「门户网站改版」下新建任务" }).click();
  const group = page.getByTestId("editor.group");
  assert.equal(await group.locator("option:checked").innerText(), "信息化建设工作");
  await page.getByTestId("editor.title").fill("核对改版清单");
  await page.getByTestId("editor.save").click();
  await projectCard.getByTestId("projects.card.toggle").click();
  assert.match(await projectCard.getByTestId("projects.section").innerText(), /信息化建设工作\s*1 条[\s\S]*核对改版清单/);

  await page.getByRole("button", { name: "删除分类「信息化建设工作」" }).click();
  const ask = page.getByRole("alertdialog");
  assert.equal(await ask.innerText().then((t) => t.includes("删除分类「信息化建设工作」？项目和任务都保留，只是不再带这个分类。")), true);
  await ask.getByRole("button", { name: "删除" }).click();
  await page.getByText("还没有分类，点右上角「新建分类」加一个").waitFor();
  assert.match(await projectCard.getByTestId("projects.section").innerText(), /未选分类\s*1 条[\s\S]*核对改版清单/);
  const doc = await storedWhen(host, (d) => d.groups.length === 0 && !!taskNamed(d, "核对改版清单"), "the removal in the database");
  assert.equal(taskNamed(doc, "核对改版清单").groupId, null);
  assert.deepEqual(doc.projects[0].groupIds, []);
  await page.close();
});

test("the dashboard's time axis shows the slices the host's sampler produced today", async () => {
  const page = await freshPage();
  const rows = page.getByTestId("timeAxis.row");
  await rows.first().waitFor();
  const texts = await rows.allInnerTexts();
  // Yesterday's slice and the 29-second one are left out; the 30-second one stays.
  assert.deepEqual(texts.map((t) => t.split("\n")[1]).slice(0, 3), ["Code", "WINWORD.EXE", "Postman"]);
  assert.match(texts[0], /^09:00–09:45\nCode\n\n?45 分钟$/);
  assert.equal(await rows.first().getAttribute("title"), "Code · planRules.ts");
  assert.match(await page.getByTestId("timeAxis.total").innerText(), /^共 1 小时( 1 分)?$/);
  await page.close();
});
