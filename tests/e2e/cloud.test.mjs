// The cloud account end to end: two windows of two installations, each with its own host in
// serve mode, against one hmsync on loopback.

import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, until, waitForShell } from "./harness.mjs";
import { startSyncService, syncBinary } from "./sync-service.mjs";

const PHONE = "13812345678";
const PASSWORD = "禾苗 secret";

let browser;
let sync;
let hosts = [];

before(async () => {
  hostBinary();
  syncBinary();
  sync = await startSyncService();
  browser = await launchBrowser();
  hosts = await Promise.all([0, 1].map(() => startHost({ env: { HM_SERVICE_BASE: `${sync.url}/index.php/` } })));
});
after(async () => {
  await browser?.close();
  await Promise.all(hosts.map((h) => h.stop()));
  await sync?.stop();
});

async function openWindow(host) {
  const page = await browser.newPage();
  await page.goto(host.url);
  await waitForShell(page);
  return page;
}

const byTestId = (page, id) => page.locator(`[data-testid="${id}"]`);

async function signIn(page, mode, nickname = "") {
  await byTestId(page, "nav.my").click();
  await byTestId(page, `account.mode.${mode}`).click();
  await page.getByPlaceholder("手机号").fill(` ${PHONE} `);
  await page.getByPlaceholder("密码（至少 6 位）").fill(PASSWORD);
  if (mode === "register") await page.getByPlaceholder("昵称（可以不填）").fill(nickname);
  await byTestId(page, "account.submit").click();
  await byTestId(page, "account.signedIn").waitFor();
}

const documentOf = (page) => page.evaluate(() => window.__HM_STORE__.state);

test("tasks added in one window reach the other through the service, and so does a deleted sticky", async () => {
  const [a, b] = [await openWindow(hosts[0]), await openWindow(hosts[1])];

  await signIn(a, "register", "小禾");
  assert.equal(await byTestId(a, "account.message").textContent(), "注册成功，已经登录，之后每次改动都会自动同步到云端");
  assert.equal(await byTestId(a, "sidebar.mode").textContent(), "桌面工作台 · 云端");
  assert.equal(await byTestId(a, "sidebar.account").textContent(), "已登录 · 三端实时同步");
  assert.equal(await byTestId(a, "account.badge").textContent(), "小禾");
  assert.equal(await byTestId(a, "account.phoneLine").textContent(), PHONE);

  // Changes made while signed in are pushed one by one, without a push-all.
  await a.evaluate(() => {
    const ops = window.__HM_STORE__.ops;
    ops.addTask({ title: "写周报", planDate: "2026-03-05" });
    ops.addTask({ title: "约客户", planDate: "2026-03-05", priority: 1 });
    ops.addSticky("下午三点开会", "lemon");
    ops.addSticky("买牛奶");
  });
  const stickyToDelete = (await documentOf(a)).stickies.find((s) => s.content === "下午三点开会").id;
  const tokenA = await a.evaluate(() => localStorage.getItem("hmc.token"));
  await until(async () => (await sync.call("pull", { since: 0 }, tokenA)).data.data.stickies.length === 2, { what: "the pushes" });

  await until(async () => (await byTestId(a, "account.outbox").textContent()).startsWith("改动都已上传 · 上次同步 "), { what: "the outbox line" });
  // What the service holds, as far as this window knows: the four records it pushed.
  assert.equal(await byTestId(a, "account.count").textContent(), "4 条");

  await signIn(b, "login");
  assert.equal(await byTestId(b, "account.message").textContent(), "登录成功，之后每次改动都会自动同步到云端");
  // Nothing of this window's is on the service yet, whatever it holds locally.
  assert.equal(await byTestId(b, "account.count").textContent(), "0 条");
  await byTestId(b, "account.pull").click();
  await until(async () => (await byTestId(b, "account.message").textContent()).startsWith("从云端更新了"), { what: "the pull" });
  assert.equal(await byTestId(b, "account.message").textContent(), "从云端更新了 4 条数据");
  const pulled = await documentOf(b);
  assert.deepEqual(pulled.tasks.map((t) => [t.title, t.priority]).sort(), [["写周报", 2], ["约客户", 1]]);
  assert.deepEqual(pulled.stickies.map((s) => s.content).sort(), ["下午三点开会", "买牛奶"]);

  await a.evaluate((id) => window.__HM_STORE__.ops.removeSticky(id), stickyToDelete);
  await until(async () => (await sync.call("pull", { since: 0 }, tokenA)).data.data.stickies.some((s) => s.deleted), { what: "the deletion" });
  await byTestId(b, "account.pull").click();
  // Only the deletion counts: the records that did not change since the last pull do not.
  await until(async () => (await byTestId(b, "account.message").textContent()) === "从云端更新了 1 条数据", { what: "the second pull" });
  assert.deepEqual((await documentOf(b)).stickies.map((s) => s.content), ["买牛奶"]);
  await byTestId(b, "account.pull").click();
  await until(async () => (await byTestId(b, "account.message").textContent()) === "云端没有新数据", { what: "the third pull" });

  // Everything of window B goes up with push-all, with its count in the message.
  const local = await documentOf(b);
  const records = local.tasks.length + local.stickies.length + Object.keys(local.logs).length;
  await byTestId(b, "account.pushAll").click();
  await until(async () => (await byTestId(b, "account.message").textContent()).startsWith("已把本机"), { what: "push-all" });
  assert.equal(await byTestId(b, "account.message").textContent(), `已把本机 ${records} 条数据同步到云端`);
  await Promise.all([a.close(), b.close()]);
});

test("a change made while the service is down waits, and goes up by itself once it is back", async () => {
  const page = await openWindow(hosts[0]);
  await byTestId(page, "nav.my").click();
  await byTestId(page, "account.signedIn").waitFor();
  const token = await page.evaluate(() => localStorage.getItem("hmc.token"));

  await sync.pause();
  await page.evaluate(() => {
    const ops = window.__HM_STORE__.ops;
    const id = ops.addSticky("断网时写的");
    ops.updateSticky(id, { content: "断网时写的，又改了一次" });
    ops.saveWeeklyLog("2026-03-02", "本周：断网也没丢");
  });
  await until(async () => (await byTestId(page, "account.outbox").textContent()).startsWith("2 条改动等待上传"), { what: "the waiting changes" });

  // The page is reloaded meanwhile: the changes wait in the document, not in the page.
  await page.reload();
  await waitForShell(page);
  await byTestId(page, "nav.my").click();
  await until(async () => (await byTestId(page, "account.outbox").textContent()).startsWith("2 条改动等待上传"), { what: "the changes after the reload" });

  await sync.resume();
  await until(async () => (await byTestId(page, "account.outbox").textContent()).startsWith("改动都已上传"), { what: "the retry", timeout: 30_000 });
  const held = (await sync.call("pull", { since: 0 }, token)).data.data;
  assert.ok(held.stickies.some((s) => s.content === "断网时写的，又改了一次" && !s.deleted));
  assert.deepEqual(held.weeks.map((w) => w.content), ["本周：断网也没丢"]);
  assert.equal((await byTestId(page, "account.message").count()), 0, "no push-all was needed");
  await page.close();
});

test("a 401 from the service signs the window out, and its data stays", async () => {
  const page = await openWindow(hosts[1]);
  await byTestId(page, "nav.my").click();
  await byTestId(page, "account.signedIn").waitFor();
  const token = await page.evaluate(() => localStorage.getItem("hmc.token"));
  const tasksBefore = (await documentOf(page)).tasks.length;

  // The token ends elsewhere (as when it expires); the next change's push hears 401.
  assert.equal((await sync.call("logout", {}, token)).code, 1);
  await page.evaluate(() => window.__HM_STORE__.ops.addSticky("断线后的便利签"));
  await byTestId(page, "account.signedOut").waitFor();
  assert.equal(await byTestId(page, "sidebar.mode").textContent(), "桌面工作台 · 本地");
  assert.equal(await byTestId(page, "sidebar.account").textContent(), "未登录 · 数据只在这台电脑");
  assert.equal(await page.evaluate(() => localStorage.getItem("hmc.token")), null);
  assert.equal((await documentOf(page)).tasks.length, tasksBefore);

  // Wrong password: the service's message, and still signed out.
  await page.getByPlaceholder("手机号").fill(PHONE);
  await page.getByPlaceholder("密码（至少 6 位）").fill("wrong-password");
  await page.keyboard.press("Enter");
  await until(async () => (await byTestId(page, "account.message").count()) > 0, { what: "the answer" });
  assert.equal(await byTestId(page, "account.message").textContent(), "手机号或密码不对");
  await page.close();
});

test("a service that cannot be reached is said in Chinese, and the transport's own words go to the diagnostic log", async () => {
  // The harness points the service base at a port where nothing listens.
  const alone = await startHost();
  const page = await browser.newPage();
  try {
    await page.goto(alone.url);
    await waitForShell(page);
    await byTestId(page, "nav.my").click();
    await page.getByPlaceholder("手机号").fill(PHONE);
    await page.getByPlaceholder("密码（至少 6 位）").fill(PASSWORD);
    await byTestId(page, "account.submit").click();
    await until(async () => (await byTestId(page, "account.message").count()) > 0, { what: "the answer" });
    assert.equal(await byTestId(page, "account.message").textContent(), "网络连接失败：服务器没有接通，过会儿再试");
    const log = join(alone.folder, "cn.hemiao.hmdesktop", "debug.log");
    await until(() => existsSync(log) && /\[js\] net_request: 网络连接失败：.*[Cc]onnect/.test(readFileSync(log, "utf8")), { what: "the transport's words in debug.log" });
  } finally {
    await page.close();
    await alone.stop();
  }
});
