// The main window shell in serve mode: theme, navigation and the header's clock.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, recordCommands, sleep, startHost, waitForShell } from "./harness.mjs";

const LIGHT = {
  "--bg": "#f7faf3", "--panel": "#fff", "--panel-2": "#f4f8ee", "--panel-3": "#edf3e5", "--line": "#e9efe1",
  "--line-strong": "#d9e5cd", "--text": "#46503f", "--text-strong": "#26301f", "--muted": "#8d9a82", "--brand": "#6ba348",
  "--brand-soft": "#e7f2d9", "--mint": "#58ad7d", "--mint-soft": "#e2f4e9", "--sky": "#6ea6bf", "--sky-soft": "#e5f1f4",
  "--lemon": "#cfa245", "--lemon-soft": "#f9f0d8", "--pink": "#de94a0", "--pink-soft": "#fbebee",
};
const DARK = {
  "--bg": "#12170f", "--panel": "#1a2218", "--panel-2": "#212b1e", "--panel-3": "#273222", "--line": "#2b3728",
  "--line-strong": "#3a4835", "--text": "#e4ebde", "--text-strong": "#f4f8f0", "--muted": "#86937b", "--brand": "#8fc463",
  "--brand-soft": "#26331d", "--mint": "#6dcb96", "--mint-soft": "#1c3327", "--sky": "#86bcd2", "--sky-soft": "#1b2c31",
  "--lemon": "#dbb35c", "--lemon-soft": "#332c1a", "--pink": "#e5a3ad", "--pink-soft": "#332126",
};

const SECTIONS = [
  ["dashboard", "工作台"], ["plan", "今日计划"], ["calendar", "计划日历"], ["sticky", "便利签"], ["projects", "项目"],
  ["logs", "日志"], ["stats", "统计"], ["weather", "七天天气"], ["remind", "提醒"], ["wallpaper", "壁纸"],
  ["my", "我的"], ["about", "关于我们"], ["help", "帮助"], ["settings", "设置"],
];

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

const tokens = (page) =>
  page.evaluate((names) => {
    const style = getComputedStyle(document.documentElement);
    return Object.fromEntries(names.map((n) => [n, style.getPropertyValue(n).trim().toLowerCase()]));
  }, Object.keys(LIGHT));

test("the theme switch repaints every token and the reload paints dark before any UI script", async () => {
  const page = await browser.newPage();
  await page.goto(host.url);
  await waitForShell(page);
  assert.equal(await page.getAttribute("html", "data-theme"), "light");
  assert.deepEqual(await tokens(page), LIGHT);

  await page.evaluate(() => window.__HM_STORE__.ops.updateSettings({ theme: "dark" }));
  await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
  assert.deepEqual(await tokens(page), DARK);

  // Hold back the UI's scripts: whatever the page shows now comes from the early theme script.
  let release;
  const held = new Promise((r) => (release = r));
  await page.route("**/assets/*.js", async (route) => {
    await held;
    await route.continue();
  });
  await page.reload({ waitUntil: "commit" });
  await page.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue("--bg").trim() !== "");
  const early = await page.evaluate(() => ({
    theme: document.documentElement.dataset.theme,
    uiRan: !!window.__HM_STORE__ || !!document.querySelector('[data-testid="shell"]'),
    body: getComputedStyle(document.body).backgroundColor,
  }));
  assert.deepEqual(early, { theme: "dark", uiRan: false, body: "rgb(18, 23, 15)" });
  assert.deepEqual(await tokens(page), DARK);
  release();
  await waitForShell(page);
  assert.equal(await page.getAttribute("html", "data-theme"), "dark");

  await page.evaluate(() => window.__HM_STORE__.ops.updateSettings({ theme: "light" }));
  await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
  assert.deepEqual(await tokens(page), LIGHT);
  await page.close();
});

test("the sidebar opens every section under its title", async () => {
  const page = await browser.newPage();
  await page.goto(host.url);
  await waitForShell(page);
  assert.equal(await page.getByTestId("section.title").innerText(), "工作台");
  const buttons = await page.locator('[data-testid^="nav."]').evaluateAll((els) => els.map((e) => e.textContent.trim()));
  assert.deepEqual(buttons, SECTIONS.map(([, label]) => label));
  for (const [key, title] of SECTIONS) {
    await page.getByTestId(`nav.${key}`).click();
    await page.getByTestId(`section.${key}`).waitFor();
    assert.equal(await page.getByTestId("section.title").innerText(), title);
    assert.equal(await page.getByTestId(`nav.${key}`).getAttribute("aria-current"), "page");
  }
  await page.getByTestId("nav.help").click();
  assert.match(await page.getByTestId("help").innerText(), /一天里的四个动作/);
  await page.close();
});

test("the header counts down to the end hour, then shows the overrun, and follows the running task", async () => {
  const page = await browser.newPage();
  const calls = recordCommands(page);
  await page.clock.install({ time: new Date(2026, 2, 5, 17, 59, 50) });
  await page.goto(host.url);
  await waitForShell(page);
  await page.clock.pauseAt(new Date(2026, 2, 5, 17, 59, 55));
  await page.clock.runFor(1000);
  assert.equal(await page.getByTestId("header.countdown").innerText(), "距下班 00:00:04");
  assert.equal(await page.getByTestId("header.date").innerText(), "3月5日 周四");
  assert.match(await page.getByTestId("header.idle").innerText(), /这会儿没在计时/);

  await page.evaluate(() => {
    const s = window.__HM_STORE__;
    const id = s.ops.addTask({ title: "核对门户网站改版清单", planDate: "2026-03-05" });
    s.ops.startTimer(id);
  });
  await page.clock.runFor(6000);
  const countdown = page.getByTestId("header.countdown");
  assert.equal(await countdown.innerText(), "已超时 0 分钟");
  assert.match(await countdown.getAttribute("class"), /overrun/);
  assert.match(await page.getByTestId("header.running").innerText(), /正在做\s*核对门户网站改版清单\s*00:00:06/);

  await page.clock.runFor(65 * 60_000);
  // An hour without input: the running time is redrawn by the minute until someone is back.
  await page.mouse.move(5, 5);
  assert.equal(await countdown.innerText(), "已超时 1 小时 5 分");
  assert.equal(await page.getByTestId("header.clock").innerText(), "19:05");
  await page.getByTestId("header.running").getByText("01:05:06").waitFor();

  await page.getByTestId("header.clockIn").click();
  assert.equal(await page.getByTestId("header.clockedIn").innerText(), "已打卡 19:05");

  // At the smallest window every header item keeps the one line it has on a large screen;
  // only the task title gives way.
  const heights = () =>
    page.evaluate(() =>
      ["header.date", "header.clock", "header.running", "header.countdown", "header.quickNote", "header.clockedIn"].map(
        (id) => [id, document.querySelector(`[data-testid="${id}"]`).getBoundingClientRect().height],
      ),
    );
  await page.evaluate(() => {
    const s = window.__HM_STORE__;
    s.ops.updateTask(s.state.running.taskId, { title: "写完季度汇报的第二部分并发给领导审阅，顺便把附件表格也核对一遍" });
  });
  await page.setViewportSize({ width: 1920, height: 1080 });
  const wide = await heights();
  await page.setViewportSize({ width: 1080, height: 700 });
  assert.deepEqual(await heights(), wide);
  assert.equal(await page.getByTestId("header").evaluate((el) => el.getBoundingClientRect().height), 64);

  // Seven seconds after start the shell checked for an update once; its failure leaves no trace.
  await sleep(500);
  assert.deepEqual(calls.filter((c) => c.name === "update_check").map((c) => c.body), [{ channel: null }]);
  assert.equal(await page.getByTestId("layer.update").count(), 0);
  await page.close();
});
