// Nothing covered, nothing stranded: the main window's banners and its in-window pet keep clear
// of every control, at the smallest window and a large one, and a moved pet stays in reach.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, todayAt, until, waitForShell } from "./harness.mjs";
import { openSection, todayKey } from "./work.mjs";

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

/**
 * A page at 18:30, clocked in this morning and thirsty: the clock-out and the water banner show,
 * and the in-window pet sits in its corner. `signedIn` puts an account in local storage first.
 */
async function pageWithBanners({ width, height, banners = true, signedIn = false }) {
  const page = await browser.newPage();
  await page.setViewportSize({ width, height });
  const evening = new Date(todayAt(18, 30));
  await page.clock.install({ time: evening.getTime() });
  await page.goto(host.url);
  await waitForShell(page);
  if (signedIn) {
    await page.evaluate(() => {
      localStorage.setItem("hmc.token", "t0ken");
      localStorage.setItem("hmc.user", JSON.stringify({ nickname: "小林同学", phone: "13800000000" }));
    });
    await page.reload();
    await waitForShell(page);
  }
  await page.evaluate(({ banners, today }) => {
    const s = window.__HM_STORE__;
    s.ops.reset();
    // The evening is past the working hours: the water reminder speaks at every hour here.
    s.ops.updateSettings({ deskPetEnabled: false, petEnabled: true, clockInRemind: false, clockOutRemind: banners, waterRemindOn: banners, standRemindOn: false, remindWorkHoursOnly: false });
    s.ops.clockIn(today);
    s.ops.addTask({ title: "整理会议纪要", planDate: today });
    localStorage.setItem("hma.pet.v1", JSON.stringify({ day: today, lastWaterAt: Date.now() - 3 * 3600e3, waterCount: 1, lastStandAt: Date.now(), standCount: 0, mutedUntil: 0, x: null, y: null }));
  }, { banners, today: todayKey(evening) });
  await page.clock.runFor(21_000);
  if (banners) await page.getByTestId("banner.water").waitFor();
  await page.getByTestId("inpet.body").waitFor();
  return page;
}

/** Every control that a banner or the pet lies over ("what (where)"), controls in the content clipped to its visible part. */
const coveredControls = (page) =>
  page.evaluate(() => {
    const CONTROLS = "button, a[href], input, select, textarea, [role='button'], [role='tab'], [tabindex]:not([tabindex='-1'])";
    const layers = [...document.querySelectorAll('[data-testid="layer.banners"] > *, [data-testid="inpet.body"]')].map((el) => ({ el, r: el.getBoundingClientRect() }));
    const content = document.querySelector("main.content").getBoundingClientRect();
    const hit = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const out = [];
    for (const el of document.querySelectorAll(CONTROLS)) {
      if (el.closest('[data-testid="layer.banners"], [data-testid="inpet"], [data-testid="layer.dialogs"]')) continue;
      let r = el.getBoundingClientRect();
      if (!r.width || !r.height) continue;
      if (el.closest("main.content")) {
        r = { left: Math.max(r.left, content.left), right: Math.min(r.right, content.right), top: Math.max(r.top, content.top), bottom: Math.min(r.bottom, content.bottom) };
        if (r.left >= r.right || r.top >= r.bottom) continue;
      }
      for (const l of layers) {
        if (hit(r, l.r)) out.push(`${(el.getAttribute("aria-label") || el.textContent || el.tagName).trim().slice(0, 24)} (under ${l.el.dataset.testid ?? l.el.className})`);
      }
    }
    return out;
  });

const petBox = (page) => page.getByTestId("inpet.body").boundingBox();

/** Waits (the pet looks once a view is drawn, then glides) until no control is covered. */
async function assertNoneCovered(page, what) {
  let last = [];
  await until(async () => (last = await coveredControls(page)).length === 0, { timeout: 3000, what }).catch(() => {});
  assert.deepEqual(last, [], what);
}

/** The pet's box once it has stood still for a moment. */
async function settledPet(page) {
  let before = null;
  return until(async () => {
    const now = await petBox(page);
    const still = before && now.x === before.x && now.y === before.y;
    before = now;
    return still ? now : null;
  }, { timeout: 3000, every: 250, what: "the pet standing still" });
}

for (const [width, height] of [[1080, 700], [1920, 1080]]) {
  test(`at ${width} × ${height} the banners and the pet cover no control of any view`, async () => {
    const page = await pageWithBanners({ width, height, signedIn: true });
    for (const section of ["dashboard", "plan", "projects", "logs", "remind", "my", "settings"]) {
      await openSection(page, section);
      await assertNoneCovered(page, `${section} at ${width} × ${height}`);
    }
    // The two that used to lie under the banners answer a click.
    await openSection(page, "my");
    const signOut = page.getByTestId("account.signOut");
    await signOut.scrollIntoViewIfNeeded();
    assert.equal(await signOut.evaluate((b) => { const r = b.getBoundingClientRect(); return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === b; }), true);
    await openSection(page, "dashboard");
    await page.getByTestId("dashboard.footer.endOfDay").click({ trial: true, timeout: 2000 });
    await page.close();
  });
}

test("every control of the content can be scrolled out from under the pet in its corner, and focus does it by itself", async () => {
  const page = await pageWithBanners({ width: 1080, height: 700, banners: false });
  await openSection(page, "settings");
  const pet = await petBox(page);
  const under = await page.evaluate(async ({ pet }) => {
    const content = document.querySelector("main.content");
    content.scrollTop = content.scrollHeight;
    await new Promise((r) => requestAnimationFrame(() => r()));
    const last = [...content.querySelectorAll("button, input, select")].at(-1);
    const r = last.getBoundingClientRect();
    return r.bottom > pet.y;
  }, { pet });
  assert.equal(under, false, "at the end of the content its last control stands above the pet");
  // Tab through the whole view from the top: no control that takes the focus lies under the pet.
  await page.evaluate(() => (document.querySelector("main.content").scrollTop = 0));
  await page.getByTestId("nav.settings").focus();
  const hidden = [];
  for (let i = 0; i < 60; i++) {
    await page.keyboard.press("Tab");
    const seen = await page.evaluate(() => {
      const a = document.activeElement;
      const r = a.getBoundingClientRect();
      const p = document.querySelector('[data-testid="inpet.body"]').getBoundingClientRect();
      const covered = r.left < p.right && p.left < r.right && r.top < p.bottom && p.top < r.bottom;
      return { covered, inside: !!a.closest("main.content"), name: (a.getAttribute("aria-label") || a.textContent || "").trim().slice(0, 20) };
    });
    if (seen.covered && seen.inside) hidden.push(seen.name);
  }
  assert.deepEqual(hidden, []);
  await page.close();
});

test("a moved pet steps off the button it is dropped on, keeps its corner when the window grows and stays inside when it shrinks", async () => {
  const page = await pageWithBanners({ width: 1080, height: 700, banners: false });
  await openSection(page, "plan");
  const pet = await petBox(page);
  const target = await page.getByTestId("plan.new").boundingBox();
  await page.mouse.move(pet.x + pet.width / 2, pet.y + pet.height / 2);
  await page.mouse.down();
  await page.mouse.move(target.x + target.width / 2, target.y + target.height / 2, { steps: 8 });
  await page.mouse.up();
  await assertNoneCovered(page, "dropped on 新建任务, the pet stepped aside");
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("hma.pet.v1")));
  assert.equal(stored.inWidth, 1080, "the record keeps the window's size the pet was put in");

  // Now to the bottom-right corner region, then the window grows to 1920 × 1080.
  const now = await petBox(page);
  await page.mouse.move(now.x + now.width / 2, now.y + now.height / 2);
  await page.mouse.down();
  await page.mouse.move(1080 - 150, 700 - 150, { steps: 8 });
  await page.mouse.up();
  const small = await settledPet(page);
  await page.setViewportSize({ width: 1920, height: 1080 });
  await until(async () => (await petBox(page)).x > 1080, { what: "the pet following the right edge" });
  const big = await settledPet(page);
  assert.ok(Math.abs((1920 - big.x) - (1080 - small.x)) <= 120, `kept near the right edge: ${small.x} → ${big.x}`);
  assert.ok(Math.abs((1080 - big.y) - (700 - small.y)) <= 120, `kept near the bottom edge: ${small.y} → ${big.y}`);
  await assertNoneCovered(page, "at 1920 × 1080");
  await page.setViewportSize({ width: 1080, height: 700 });
  await until(async () => (await petBox(page)).x < 1080, { what: "the pet back inside" });
  const back = await settledPet(page);
  assert.ok(back.x + back.width <= 1080 - 18 && back.y + back.height <= 700 - 18, "inside the window again");
  await assertNoneCovered(page, "back at 1080 × 700");
  await page.close();
});
