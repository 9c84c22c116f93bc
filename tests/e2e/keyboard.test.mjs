// The main window without a mouse: Tab stays inside every dialog and the focus comes back where
// it was, Enter opens a focused board card, the arrow keys move between the log's tabs.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, waitForShell } from "./harness.mjs";
import { card, openSection, quickAdd } from "./work.mjs";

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

async function freshPage() {
  const page = await browser.newPage();
  await page.goto(host.url);
  await waitForShell(page);
  await page.evaluate(() => {
    window.__HM_STORE__.ops.reset();
    window.__HM_STORE__.ops.updateSettings({ clockInRemind: false, clockOutRemind: false, waterRemindOn: false, standRemindOn: false, petEnabled: false });
  });
  for (const dismiss of await page.getByTestId("layer.banners").getByRole("button", { name: "知道了" }).all()) await dismiss.click();
  return page;
}

/** Where the focus is: inside the dialog (its test id), or what outside holds it. */
const focusPlace = (page, dialogSelector) =>
  page.evaluate((sel) => {
    const a = document.activeElement;
    const dialog = document.querySelector(sel);
    if (dialog && dialog.contains(a)) return "inside";
    return `outside: ${a?.tagName} ${a?.getAttribute("data-testid") ?? a?.textContent?.slice(0, 20)}`;
  }, dialogSelector);

/** Presses Tab (or Shift+Tab) `times` times and returns every place the focus visited. */
async function tabAround(page, dialogSelector, times, key = "Tab") {
  const seen = [];
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key);
    seen.push(await focusPlace(page, dialogSelector));
  }
  return seen;
}

const DIALOGS = [
  {
    what: "the task editor, opened from the plan",
    selector: '[data-testid="editor"]',
    async open(page) {
      await openSection(page, "plan");
      await page.getByTestId("plan.new").focus();
      await page.keyboard.press("Enter");
      await page.getByTestId("editor").waitFor();
      return "plan.new";
    },
    close: (page) => page.keyboard.press("Escape"),
  },
  {
    what: "the end-of-day dialog, opened from the dashboard's footer",
    selector: '[data-testid="dialog.endOfDay"]',
    async open(page) {
      await page.getByTestId("dashboard.footer.endOfDay").focus();
      await page.keyboard.press("Enter");
      await page.getByTestId("dialog.endOfDay").waitFor();
      return "dashboard.footer.endOfDay";
    },
    close: (page) => page.getByRole("button", { name: "再干会儿" }).click(),
  },
  {
    what: "the quick note, opened from the header",
    selector: '[data-testid="dialog.quickNote"]',
    async open(page) {
      await page.getByTestId("header.quickNote").focus();
      await page.keyboard.press("Enter");
      await page.getByTestId("dialog.quickNote").waitFor();
      return "header.quickNote";
    },
    close: (page) => page.keyboard.press("Escape"),
  },
];

for (const d of DIALOGS) {
  test(`Tab and Shift+Tab never leave ${d.what}; closing gives the focus back`, async () => {
    const page = await freshPage();
    const opener = await d.open(page);
    // Enough presses to go round every control of the dialog more than once.
    const count = await page.locator(d.selector).evaluate((el) => el.querySelectorAll("button, input, select, textarea, a[href]").length);
    const forwards = await tabAround(page, d.selector, count + 3);
    assert.deepEqual(forwards.filter((p) => p !== "inside"), [], "Tab stays in the dialog");
    const backwards = await tabAround(page, d.selector, count + 3, "Shift+Tab");
    assert.deepEqual(backwards.filter((p) => p !== "inside"), [], "Shift+Tab stays in the dialog");
    await d.close(page);
    await page.locator(d.selector).waitFor({ state: "detached" });
    await page.waitForFunction((id) => document.activeElement?.getAttribute("data-testid") === id, opener);
    await page.close();
  });
}

test("a confirmation over the projects view traps the keyboard and gives it back to its button", async () => {
  const page = await freshPage();
  await page.evaluate(() => window.__HM_STORE__.ops.addProject("档案数字化", "#6ba348"));
  await openSection(page, "projects");
  const remove = page.getByRole("button", { name: "删除项目" }).first();
  await remove.focus();
  const removeId = await remove.evaluate((b) => (b.dataset.hmKey = "remove"));
  await page.keyboard.press("Enter");
  const dialog = page.getByTestId("confirm");
  await dialog.waitFor();
  const seen = await tabAround(page, '[data-testid="confirm"]', 5);
  assert.deepEqual(seen.filter((p) => p !== "inside"), []);
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.hmKey), removeId);
  await page.close();
});

test("Enter on a focused board card opens it; Enter on one of its buttons does that button's work", async () => {
  const page = await freshPage();
  await openSection(page, "plan");
  await quickAdd(page, "整理会议纪要");
  const c = card(page, "整理会议纪要");
  await c.focus();
  await page.keyboard.press("Enter");
  const editor = page.getByRole("dialog", { name: "编辑任务" });
  await editor.waitFor();
  assert.equal(await page.getByTestId("editor.title").inputValue(), "整理会议纪要");
  await page.keyboard.press("Escape");
  await editor.waitFor({ state: "detached" });
  // Back on the card: its 开始计时 button takes Enter for itself and opens nothing.
  assert.equal(await c.evaluate((el) => el === document.activeElement), true, "the focus came back to the card");
  await c.getByRole("button", { name: "开始计时" }).focus();
  await page.keyboard.press("Enter");
  await page.getByTestId("header.running").getByText("整理会议纪要").waitFor();
  assert.equal(await page.getByRole("dialog").count(), 0);
  await page.close();
});

test("the log's 日报 and 周报 are a tab list: the arrow keys move and choose, Tab goes on into the panel", async () => {
  const page = await freshPage();
  await openSection(page, "logs");
  const daily = page.getByRole("tab", { name: "日报" });
  const weekly = page.getByRole("tab", { name: "周报" });
  assert.equal(await daily.getAttribute("aria-selected"), "true");
  assert.deepEqual([await daily.getAttribute("tabindex"), await weekly.getAttribute("tabindex")], ["0", "-1"]);
  await daily.focus();
  const cases = [
    { key: "ArrowRight", selected: "周报" },
    { key: "ArrowRight", selected: "日报" },
    { key: "ArrowLeft", selected: "周报" },
    { key: "Home", selected: "日报" },
    { key: "End", selected: "周报" },
  ];
  for (const c of cases) {
    await page.keyboard.press(c.key);
    const tab = page.getByRole("tab", { name: c.selected });
    assert.equal(await tab.getAttribute("aria-selected"), "true", `${c.key} selects ${c.selected}`);
    assert.equal(await tab.evaluate((el) => el === document.activeElement), true, `${c.key} focuses ${c.selected}`);
  }
  await page.getByTestId("logs.weekCard").waitFor();
  const panel = page.getByRole("tabpanel");
  assert.equal(await panel.getAttribute("aria-labelledby"), await weekly.getAttribute("id"));
  await page.keyboard.press("Tab");
  assert.equal(await panel.evaluate((el) => el.contains(document.activeElement)), true, "Tab leaves the list for the panel");
  await page.close();
});
