// The UI served by a plain static server, without the host: it works on the local-storage
// mirror alone and never calls the host.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launchBrowser, startStaticServer, todayAt, waitForShell } from "./harness.mjs";

let server;
let browser;

before(async () => {
  server = await startStaticServer();
  browser = await launchBrowser();
  // From 10:00 of the suite's day: the clock-in belongs to the day the reload reads.
  await browser.context.clock.install({ time: todayAt(10) });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test("browser mode keeps the document in the mirror and sends no command", async () => {
  const page = await browser.newPage();
  const hostCalls = [];
  page.on("request", (r) => {
    if (new URL(r.url()).pathname.startsWith("/api/")) hostCalls.push(r.url());
  });

  await page.goto(`${server.origin}/`);
  await waitForShell(page);
  const first = await page.evaluate(() => JSON.parse(localStorage.getItem("hma.state.v1")));
  assert.ok(first, "the default document is in the mirror");
  assert.deepEqual(first.tasks, []);

  await page.evaluate(() => window.__HM_STORE__.ops.addTask({ title: "浏览器里的任务", planDate: "2026-03-05" }));
  await page.getByTestId("header.clockIn").click();
  await page.getByTestId("header.clockedIn").waitFor();

  await page.reload();
  await waitForShell(page);
  const titles = await page.evaluate(() => window.__HM_STORE__.state.tasks.map((t) => t.title));
  assert.deepEqual(titles, ["浏览器里的任务"]);
  await page.getByTestId("header.clockedIn").waitFor();

  // The sidebar says the data is local only; links and the quick note work without a host.
  assert.match(await page.getByTestId("sidebar.account").innerText(), /未登录 · 数据只在这台电脑/);
  await page.keyboard.press("Control+k");
  await page.getByTestId("dialog.quickNote").waitFor();
  await page.keyboard.press("Escape");
  await page.getByTestId("dialog.quickNote").waitFor({ state: "detached" });
  await page.waitForTimeout(1500);

  assert.deepEqual(hostCalls, [], "no request reached a host command");
  assert.ok(!server.requests.includes("/hm-config.js"), "the page reads its addresses from itself");
  assert.ok(!server.requests.some((p) => p.startsWith("/api/")));
  await page.close();
});

test("two tabs of the same origin follow each other through the mirror", async () => {
  const a = await browser.newPage();
  const b = await browser.newPage();
  await a.goto(`${server.origin}/`);
  await b.goto(`${server.origin}/`);
  await waitForShell(a);
  await waitForShell(b);
  await a.evaluate(() => window.__HM_STORE__.ops.addSticky("从 A 来的便利签"));
  await b.waitForFunction(() => window.__HM_STORE__.state.stickies.some((s) => s.content === "从 A 来的便利签"));
  await a.close();
  await b.close();
});
