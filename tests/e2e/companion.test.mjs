// The companion in serve mode: reminders shared between the pet window and the main window,
// sticky notes on the card, the quick note and the card's plan.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, sleep, startHost, todayAt, until, waitForShell } from "./harness.mjs";

let browser;
let host;

before(async () => {
  hostBinary();
  browser = await launchBrowser();
  // Every window runs on the context's clock, from 10:00 of the suite's day: the reminder record
  // a test prepares belongs to the day its windows read it on.
  await browser.context.clock.install({ time: todayAt(10) });
  host = await startHost();
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const withToken = (path) => `${host.origin}${path}#hmt=${host.token}`;
const MIN = 60_000;

const record = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("hma.pet.v1")));
/** Makes water (and stand-up, when asked) due by moving the last times back. */
const makeDue = (page, { stand = false } = {}) =>
  page.evaluate(({ stand, MIN }) => {
    const d = new Date();
    const day = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    const fresh = { day, lastWaterAt: Date.now(), waterCount: 0, lastStandAt: Date.now(), standCount: 0, mutedUntil: 0, x: null, y: null };
    const r = JSON.parse(localStorage.getItem("hma.pet.v1")) ?? fresh;
    r.lastWaterAt = Date.now() - 50 * MIN;
    if (stand) r.lastStandAt = Date.now() - 70 * MIN;
    localStorage.setItem("hma.pet.v1", JSON.stringify(r));
  }, { stand, MIN });
const settingsSaved = (check) =>
  until(async () => {
    const text = await host.stored();
    return text && check(JSON.parse(text).settings);
  }, { what: "the settings in the database" });

/** Emulates the pet window being put away and shown again. */
async function setPetShown(pet, shown) {
  await pet.evaluate((shown) => {
    window.__petHidden = !shown;
    document.dispatchEvent(new Event("visibilitychange"));
  }, shown);
}

test("the pet window and the main window share one record: whoever checks first voices a due reminder", async () => {
  const main = await browser.newPage();
  await main.goto(host.url);
  await waitForShell(main);
  // Reminders at every hour, as in a document from before the setting: the suite's day may be a rest day.
  await main.evaluate(() => window.__HM_STORE__.ops.updateSettings({ deskPetEnabled: true, petEnabled: false, remindWorkHoursOnly: false }));
  await settingsSaved((s) => s.deskPetEnabled === true);
  await makeDue(main, { stand: true });

  const pet = await browser.newPage();
  // The clock is the browser context's: both windows run on it, as both run on one computer.
  await pet.addInitScript(() => {
    Object.defineProperty(document, "visibilityState", { get: () => (window.__petHidden ? "hidden" : "visible") });
  });
  await pet.goto(withToken("/?pet=1"));
  await pet.getByTestId("pet").waitFor();
  const bubble = pet.getByTestId("pet.bubble");

  // The greeting comes first and blocks the checks while it shows.
  await pet.clock.runFor(1300);
  await bubble.waitFor();
  assert.equal(await bubble.getAttribute("data-kind"), "hello");
  await bubble.getByRole("button", { name: "好" }).click();
  await bubble.waitFor({ state: "detached" });

  // The first check, 20 s after start: water and stand-up are both due, only water is voiced.
  await pet.clock.runFor(20_000);
  await until(async () => (await bubble.getAttribute("data-kind").catch(() => null)) === "water", { what: "the water bubble" });
  const afterPet = await record(main);
  const now = await pet.evaluate(() => Date.now());
  assert.ok(now - afterPet.lastWaterAt < 5 * MIN, "the pet moved the water time on");
  assert.ok(now - afterPet.lastStandAt > 60 * MIN, "stand-up waits for a later check");
  assert.equal(await main.getByTestId("banner.water").count(), 0, "the main window stays silent while the desktop pet is on");

  await bubble.getByRole("button", { name: "喝啦" }).click();
  await until(async () => (await bubble.getAttribute("data-kind").catch(() => null)) === "done", { what: "the done bubble" });
  assert.equal((await record(main)).waterCount, 1);
  await bubble.getByRole("button", { name: "好" }).click();

  // Without the desktop pet the main window's banners check at once: water was claimed, stand-up was not.
  await main.evaluate(() => window.__HM_STORE__.ops.updateSettings({ deskPetEnabled: false }));
  await main.getByTestId("banner.stand").waitFor({ timeout: 3000 });
  assert.equal(await main.getByTestId("banner.water").count(), 0);
  assert.match(await main.getByTestId("banner.stand").innerText(), /起来动一动/);

  // With the switch off both keep checking on the same clock: the main window's banner takes the
  // due reminder and the pet, standing aside, says nothing.
  await settingsSaved((s) => s.deskPetEnabled === false);
  await main.getByTestId("banner.stand").getByRole("button", { name: "知道了" }).click();
  await makeDue(main);
  const due = (await record(main)).lastWaterAt;
  await pet.clock.runFor(20_000);
  await main.getByTestId("banner.water").waitFor({ timeout: 3000 });
  await sleep(500);
  assert.equal(await bubble.count(), 0);
  assert.ok((await record(main)).lastWaterAt > due + 45 * MIN, "the main window moved the water time on");
  await main.getByTestId("banner.water").getByRole("button", { name: "喝啦" }).click();
  assert.equal(await main.getByTestId("banner.water").count(), 0);
  assert.equal((await record(main)).waterCount, 2);

  // A put-away pet claims nothing even with the desktop pet on: the main window's banner takes the
  // reminder. Shown again, the pet is back on duty and speaks up while the main window stays silent.
  await main.evaluate(() => window.__HM_STORE__.ops.updateSettings({ deskPetEnabled: true }));
  await settingsSaved((s) => s.deskPetEnabled === true);
  await setPetShown(pet, false);
  await makeDue(main);
  await pet.clock.runFor(20_000);
  await main.getByTestId("banner.water").waitFor({ timeout: 3000 });
  assert.equal(await bubble.count(), 0, "the hidden pet said nothing");
  await main.getByTestId("banner.water").getByRole("button", { name: "喝啦" }).click();
  assert.equal((await record(main)).waterCount, 3);
  await setPetShown(pet, true);
  await makeDue(main);
  await pet.clock.runFor(20_000);
  await until(async () => (await bubble.getAttribute("data-kind").catch(() => null)) === "water", { what: "the water bubble once shown" });
  assert.equal(await main.getByTestId("banner.water").count(), 0, "the main window leaves it to the pet on duty");
  await pet.close();
  await main.close();
});

test("an edited sticky moves ahead of the other unpinned ones, on the page and on the card", async () => {
  const main = await browser.newPage();
  await main.goto(host.url);
  await waitForShell(main);
  await main.getByTestId("nav.sticky").click();
  const composer = main.getByTestId("sticky.composer");
  for (const text of ["  最早的一张  ", "第二张", "钉住的一张"]) {
    await composer.fill(text);
    await composer.press("Control+Enter");
  }
  await main.getByTestId("sticky.color.sky").click();
  await composer.fill("最新的一张");
  await main.getByTestId("sticky.post").click();
  assert.equal(await composer.inputValue(), "");
  const texts = () => main.getByTestId("sticky.text").evaluateAll((els) => els.map((e) => e.value));
  assert.deepEqual(await texts(), ["最新的一张", "钉住的一张", "第二张", "最早的一张"]);
  await main.getByTestId("sticky.note").nth(1).getByTestId("sticky.pin").click();
  assert.deepEqual(await texts(), ["钉住的一张", "最新的一张", "第二张", "最早的一张"]);

  const card = await browser.newPage();
  await card.goto(withToken("/?widget=1"));
  await card.getByTestId("card").waitFor();
  await card.getByTestId("card.tab.sticky").click();
  const cardTexts = () => card.getByTestId("card.sticky").allInnerTexts();
  await until(async () => (await cardTexts()).length === 4, { what: "the stickies on the card" });

  const oldest = main.getByTestId("sticky.note").nth(3).getByTestId("sticky.text");
  await oldest.focus();
  await oldest.press("Control+End");
  await main.keyboard.type("，改过了");
  assert.deepEqual(await texts(), ["钉住的一张", "最早的一张，改过了", "最新的一张", "第二张"]);
  const started = Date.now();
  await until(async () => (await cardTexts())[1] === "最早的一张，改过了", { timeout: 3500, what: "the edit on the card" });
  assert.ok(Date.now() - started < 3500);
  assert.deepEqual((await cardTexts()).map((t) => t.trim()), ["钉住的一张", "最早的一张，改过了", "最新的一张", "第二张"]);
  assert.equal(await card.getByTestId("card.tab.sticky").innerText(), "便利签 4");

  await card.reload();
  await card.getByTestId("card.stickies").waitFor();
  await card.close();
  await main.close();
});

test("the quick note: Shift+Enter never saves, blank text is refused, Enter files a note", async () => {
  const main = await browser.newPage();
  await main.goto(host.url);
  await waitForShell(main);
  const notes = () => main.evaluate(() => window.__HM_STORE__.state.notes.map((n) => n.content));
  const before = await notes();

  await main.keyboard.press("Control+k");
  const dialog = main.getByTestId("dialog.quickNote");
  const text = main.getByTestId("quicknote.text");
  await dialog.waitFor();
  await until(() => text.evaluate((el) => el === document.activeElement), { what: "the cursor in the text" });
  assert.equal(await dialog.getByRole("button", { name: "收进随手记" }).isDisabled(), true);
  await main.keyboard.type("   ");
  await main.keyboard.press("Enter");
  assert.equal(await dialog.isVisible(), true);
  assert.equal(await dialog.getByRole("button", { name: "贴成便利签" }).isDisabled(), true);

  await text.fill("第一行");
  await main.keyboard.press("Shift+Enter");
  await main.keyboard.type("第二行");
  await main.keyboard.press("Shift+Enter");
  assert.equal(await dialog.isVisible(), true);
  assert.deepEqual(await notes(), before);
  assert.match(await dialog.innerText(), /记下来了，别忘了回头处理/);
  await main.keyboard.press("Enter");
  await dialog.waitFor({ state: "detached" });
  assert.deepEqual(await notes(), ["第一行\n第二行", ...before]);

  await main.getByTestId("header.quickNote").click();
  await dialog.waitFor();
  assert.equal(await text.inputValue(), "");
  assert.match(await main.getByTestId("quicknote.recent").innerText(), /第一行\n第二行/);
  await text.fill("  留着空格  ");
  await dialog.getByRole("button", { name: "贴成便利签" }).click();
  await dialog.waitFor({ state: "detached" });
  const sticky = await main.evaluate(() => window.__HM_STORE__.state.stickies[0]);
  assert.deepEqual([sticky.content, sticky.color], ["  留着空格  ", "lemon"]);

  await main.keyboard.press("Control+k");
  await dialog.waitFor();
  await main.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  await main.close();
});

test("the card shows 3/3 and praise when today's plan is done", async () => {
  const main = await browser.newPage();
  await main.goto(host.url);
  await waitForShell(main);
  await main.evaluate(() => {
    const store = window.__HM_STORE__;
    const d = new Date();
    const today = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    for (const t of store.state.tasks) store.ops.removeTask(t.id);
    for (const title of ["写周报", "回邮件", "改方案"]) store.ops.setStatus(store.ops.addTask({ title, planDate: today }), "done");
    store.ops.addTask({ title: "明天的事", planDate: "2999-01-01" });
  });
  const card = await browser.newPage();
  await card.goto(withToken("/?widget=1"));
  await card.getByTestId("card").waitFor();
  await card.getByTestId("card.tab.plan").click();
  await until(async () => (await card.getByTestId("card.tab.plan").innerText()) === "今日计划 3/3", { timeout: 4000, what: "3/3 on the card" });
  assert.equal(await card.getByTestId("card.plan.bar").getAttribute("data-percent"), "100");
  assert.equal(await card.getByTestId("card.footer.line").innerText(), "全做完了，真厉害！早点收工");
  assert.doesNotMatch(await card.getByTestId("card.plan").innerText(), /明天的事/);
  assert.equal(await card.evaluate(() => localStorage.getItem("hma.card.tab")), "plan");
  await card.close();
  await main.close();
});

/**
 * Resolves once the in-window pet has stood in one place, with no move under way, for longer than
 * the pet takes to look where to stand after a change of the view (AFTER_PAINT_LIMIT_MS).
 */
async function standingStill(page) {
  await page.getByTestId("inpet").evaluate((el) => new Promise((done) => {
    let last = "";
    let since = performance.now();
    const look = () => {
      const r = el.getBoundingClientRect();
      const at = `${r.left},${r.top}`;
      const now = performance.now();
      if (at !== last || el.getAnimations().length > 0) {
        last = at;
        since = now;
      }
      if (now - since > 400) done();
      else requestAnimationFrame(look);
    };
    look();
  }));
}

test("the in-window pet: a press that moves 2 px is a click, a drag is stored and kept inside the window", async () => {
  const main = await browser.newPage();
  await main.setViewportSize({ width: 1080, height: 700 });
  await main.goto(host.url);
  await waitForShell(main);
  // No clock banners: one would sit over the pet's corner.
  await main.evaluate(() => window.__HM_STORE__.ops.updateSettings({ deskPetEnabled: false, petEnabled: true, clockInRemind: false, clockOutRemind: false }));
  // A banner raised before the settings came may go by itself as they do: then it needs no press.
  for (const dismiss of await main.getByTestId("layer.banners").getByRole("button", { name: "知道了" }).all()) await dismiss.click({ timeout: 2000 }).catch(() => {});
  const pet = main.getByTestId("inpet");
  const body = main.getByTestId("inpet.body");
  await body.waitFor();
  // The pet moves when the room under it changes (a banner gone from the shelf) and steps aside
  // from controls once the view is drawn; a press must find it where it stands.
  await standingStill(main);
  const box = async () => pet.evaluate((el) => ({ x: el.offsetLeft, y: el.offsetTop }));
  // In its corner, above the dashboard's 48 px footer rather than on its 收工 button (and higher
  // still when a control of the dashboard stands there).
  const corner = await box();
  assert.equal(corner.x, 978);
  assert.ok(corner.y <= 554 && corner.y > 400, `above the footer: ${corner.y}`);

  const press = async (dx, dy) => {
    const b = await body.boundingBox();
    await main.mouse.move(b.x + 30, b.y + 30);
    await main.mouse.down();
    await main.mouse.move(b.x + 30 + dx, b.y + 30 + dy, { steps: 4 });
    await main.mouse.up();
  };
  await press(2, -2);
  await main.getByTestId("inpet.panel").waitFor();
  assert.equal((await record(main)).x, null, "a click stores no position");
  assert.match(await main.getByTestId("inpet.lines").innerText(), /喝水提醒：约 \d+ 分钟后\n起身提醒：约 \d+ 分钟后/);
  await main.getByRole("button", { name: "静音 1 小时" }).click();
  await main.getByTestId("inpet.panel").waitFor({ state: "detached" });
  assert.ok((await record(main)).mutedUntil > (await main.evaluate(() => Date.now())) + 59 * MIN);
  assert.equal(await main.getByTestId("inpet.dot").getAttribute("class"), "pet-dot muted");

  await press(-2000, -2000);
  await until(async () => (await record(main)).x !== null, { what: "the stored position" });
  assert.deepEqual(await record(main).then((r) => ({ x: r.x, y: r.y })), { x: 18, y: 18 });
  // Shown there, but beside the sidebar's buttons rather than on 工作台: it keeps clear of controls.
  await until(async () => {
    const at = await box();
    return at.x < 220 && at.y < 60 && !(await main.evaluate(() => {
      const p = document.querySelector('[data-testid="inpet.body"]').getBoundingClientRect();
      return [...document.querySelectorAll("nav button, .sidebar button")].some((b) => {
        const r = b.getBoundingClientRect();
        return r.left < p.right && p.left < r.right && r.top < p.bottom && p.top < r.bottom;
      });
    }));
  }, { what: "the pet in the top-left corner, off the buttons" });
  assert.equal(await pet.getAttribute("data-align"), "left");
  assert.equal(await pet.getAttribute("data-side"), "below", "near the top the panel opens below the pet");

  // The keyboard opens the panel too; Tab goes on into it, Escape closes it.
  await body.focus();
  await main.keyboard.press("Enter");
  await main.getByTestId("inpet.panel").waitFor();
  await main.keyboard.press("Tab");
  assert.equal(await main.evaluate(() => document.activeElement?.closest('[data-testid="inpet.panel"]') !== null), true);
  await main.keyboard.press("Escape");
  await main.getByTestId("inpet.panel").waitFor({ state: "detached" });

  await press(1, 1);
  await main.getByTestId("inpet.panel").getByRole("button", { name: "改提醒间隔 / 换外观" }).click();
  assert.equal(await main.getByTestId("section.title").innerText(), "设置");
  assert.equal(await main.getByTestId("inpet.panel").count(), 0, "the panel closes on its way to the settings");
  await main.close();
});
