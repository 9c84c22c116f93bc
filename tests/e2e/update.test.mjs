// The update card and the main window's update banner against a loopback update service.

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, until, waitForShell } from "./harness.mjs";
import { PACKAGE_PATH, sha256, startUpdateServer } from "./update-server.mjs";

// The host reports progress per 64 KiB block, at most every 180 ms. Fifteen blocks and 300 bytes:
// after the pauses the download stands at 99.97 %, and the last 300 bytes are held back.
const BLOCK = 65536;
const PKG = Buffer.alloc(15 * BLOCK + 300, 7);
let browser;
let host;
let service;
let folder;

before(async () => {
  hostBinary();
  service = await startUpdateServer({ pkg: PKG, cuts: [6 * BLOCK + 1000, 14 * BLOCK, 15 * BLOCK] });
  folder = mkdtempSync(join(tmpdir(), "hm-e2e-update-"));
  mkdirSync(join(folder, "cn.hemiao.hmdesktop"));
  writeFileSync(join(folder, "cn.hemiao.hmdesktop", "config.json"), JSON.stringify({ service_base: service.base }));
  // A temporary folder of its own: the downloads land in its staging folder, not in one that
  // other runs on the machine share.
  mkdirSync(join(folder, "tmp"));
  [host, browser] = await Promise.all([startHost({ dir: folder, env: { TMPDIR: join(folder, "tmp") } }), launchBrowser()]);
});
after(async () => {
  await browser?.close();
  await host?.stop();
  await service?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const offer = (over = {}) => ({ version: "9.9.9", notes: "修了两处\n快了一点", url: PACKAGE_PATH, sha256: sha256(PKG), size: PKG.length, ...over });

async function openSettings(page, on = host) {
  await page.goto(on.url);
  await waitForShell(page);
  await page.getByRole("button", { name: "设置", exact: true }).click();
  return page.getByTestId("update.card");
}

/** Every text the progress line shows, recorded in the page as it changes. */
const watchProgress = (page) =>
  page.evaluate(() => {
    window.__progressSeen = [];
    new MutationObserver(() => {
      const line = document.querySelector('[data-testid="update.progressLine"]')?.textContent;
      if (line && window.__progressSeen.at(-1) !== line) window.__progressSeen.push(line);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });

test("the card shows the versions and the package, and the bar never shows 100 before the download finished", async () => {
  service.offer(offer());
  service.hold();
  const page = await browser.newPage();
  const card = await openSettings(page);
  await until(async () => (await card.getByTestId("update.chip").innerText()) === "有新版本", { what: "the quiet check" });
  assert.equal(await card.getByTestId("update.current").innerText(), "v1.0.0");
  assert.equal(await card.getByTestId("update.latest").innerText(), "v9.9.9");
  assert.equal(await card.getByTestId("update.package").innerText(), "安装包（960 KB）");
  assert.equal(await card.getByTestId("update.notes").innerText(), "修了两处\n快了一点");
  assert.equal(await card.getByTestId("update.forced").count(), 0);
  assert.equal(await card.getByTestId("update.message").count(), 0, "the quiet check says nothing");
  assert.deepEqual(service.requests[0].query, { platform: "linux", channel: "paid" });

  await watchProgress(page);
  await card.getByRole("button", { name: "下载更新" }).click();
  await until(async () => (await page.evaluate(() => window.__progressSeen)).includes("正在下载 99%"), { timeout: 10_000, what: "99 % while the last bytes are held" });
  assert.equal(await card.getByRole("progressbar").getAttribute("aria-valuenow"), "99");
  assert.ok(await card.getByRole("button", { name: "下载中…" }).isDisabled());
  const whileHeld = await page.evaluate(() => window.__progressSeen);
  assert.ok(!whileHeld.some((l) => l.includes("100")), whileHeld.join(" | "));
  assert.ok(whileHeld.length >= 2, `the bar moved in steps: ${whileHeld.join(" | ")}`);

  service.release();
  await card.getByText("下载完成，等待安装").waitFor({ timeout: 10_000 });
  assert.equal(await card.getByTestId("update.message").innerText(), "下载完成，点「立即安装」后程序会重启");
  assert.equal(await card.getByTestId("update.message").evaluate((e) => getComputedStyle(e).color), "rgb(43, 107, 82)");
  assert.equal(await card.getByRole("progressbar").getAttribute("aria-valuenow"), "100");
  assert.ok(await card.getByRole("button", { name: "立即安装并重启" }).isEnabled());
  await page.close();
});

test("a forced update shows its box and the banner; a package with the wrong digest is refused", async () => {
  service.offer(offer({ force: 1, sha256: "0".repeat(64), notes: "" }));
  // Two windows wait out the 7 s before the shell's single check together.
  const [page, other] = await Promise.all([browser.newPage(), browser.newPage()]);
  await Promise.all([page.goto(host.url), other.goto(host.url)]);
  await Promise.all([waitForShell(page), waitForShell(other)]);

  const banner = page.getByTestId("layer.update");
  await banner.waitFor({ timeout: 12_000 });
  assert.match(await banner.innerText(), /有新版本 v9\.9\.9\s*这个版本建议尽快更新。/);

  // 以后再说 hides the banner and stays on the section the window showed.
  const later = other.getByTestId("layer.update");
  await later.waitFor({ timeout: 5_000 });
  await later.getByRole("button", { name: "以后再说" }).click();
  assert.equal(await later.count(), 0);
  assert.equal(await other.getByTestId("section.title").innerText(), "工作台");
  await other.close();

  await banner.getByRole("button", { name: "去更新" }).click();
  assert.equal(await banner.count(), 0);
  const card = page.getByTestId("update.card");
  await card.getByTestId("update.forced").waitFor();
  const inView = () => card.evaluate((e) => e.getBoundingClientRect().top >= 0 && e.getBoundingClientRect().bottom <= window.innerHeight);
  await until(inView, { what: "the card scrolled into view" });
  assert.equal(await card.getByTestId("update.forced").innerText(), "这个版本是必须更新的，跳过会影响正常使用。");
  assert.equal(await card.getByTestId("update.notes").count(), 0);

  await card.getByRole("button", { name: "下载更新" }).click();
  const message = card.getByTestId("update.message");
  await until(async () => /校验失败/.test((await message.count()) ? await message.innerText() : ""), { timeout: 10_000, what: "the digest failure" });
  assert.equal(await message.innerText(), `安装包校验失败（下载损坏或被篡改），请重试。期望 000000000000… 实际 ${sha256(PKG).slice(0, 12)}…`);
  assert.equal(await message.evaluate((e) => getComputedStyle(e).color), "rgb(192, 57, 43)");
  // Back to idle: the same two buttons as before, no bar.
  assert.equal(await card.getByTestId("update.progress").count(), 0);
  assert.ok(await card.getByRole("button", { name: "下载更新" }).isEnabled());
  assert.ok(await card.getByRole("button", { name: "重新检查" }).isEnabled());

  service.offer(offer({ version: "1.0.0", notes: "" }));
  await card.getByRole("button", { name: "重新检查" }).click();
  await until(async () => (await message.innerText()) === "已经是最新版本", { what: "the manual check" });
  assert.equal(await card.getByTestId("update.chip").innerText(), "已是最新");
  await page.close();
});

test("a check that cannot reach the service says 检查失败, never 已是最新", async () => {
  // The harness points the service base at a port where nothing listens.
  const alone = await startHost();
  const page = await browser.newPage();
  try {
    const card = await openSettings(page, alone);
    const chip = card.getByTestId("update.chip");
    await until(async () => (await chip.innerText()) !== "检查中", { what: "the quiet check" });
    assert.equal(await chip.innerText(), "检查失败");
    assert.match(await chip.getAttribute("title"), /^连不上更新服务器：/);
    assert.equal(await card.getByTestId("update.message").count(), 0, "the quiet check says nothing more");
    await card.getByRole("button", { name: "检查更新" }).click();
    await until(async () => (await card.getByTestId("update.message").count()) > 0, { what: "the manual check" });
    assert.equal(await card.getByTestId("update.message").innerText(), "连不上更新服务器：服务器没有接通，过会儿再试");
    assert.equal(await chip.innerText(), "检查失败");
  } finally {
    await page.close();
    await alone.stop();
  }
});

// The installed package is this same program: the installer puts it in place and starts it again
// in serve mode, on the same port with the same token, and the tab comes back by itself.
test("in serve mode the tab that installed an update comes back by itself", async () => {
  const pkg = readFileSync(hostBinary());
  const packages = await startUpdateServer({ pkg });
  const dir = mkdtempSync(join(tmpdir(), "hm-e2e-restart-"));
  mkdirSync(join(dir, "cn.hemiao.hmdesktop"));
  mkdirSync(join(dir, "tmp"));
  writeFileSync(join(dir, "cn.hemiao.hmdesktop", "config.json"), JSON.stringify({ service_base: packages.base }));
  // Its own temporary folder: the staging folder is not shared with other tests.
  const restarting = await startHost({ dir, env: { TMPDIR: join(dir, "tmp") } });
  packages.offer({ version: "9.9.9", notes: "", url: PACKAGE_PATH, sha256: sha256(pkg), size: pkg.length });
  const page = await browser.newPage();
  try {
    const card = await openSettings(page, restarting);
    await until(async () => (await card.getByTestId("update.chip").innerText()) === "有新版本", { what: "the quiet check" });
    await card.getByRole("button", { name: "下载更新" }).click();
    await card.getByRole("button", { name: "立即安装并重启" }).waitFor({ timeout: 15_000 });
    await page.evaluate(() => (window.__beforeRestart = true));
    // The page loads itself again once the new program answers (asking the page meanwhile would
    // race its navigation).
    const reloaded = page.waitForEvent("load", { timeout: 30_000 });
    await card.getByRole("button", { name: "立即安装并重启" }).click();
    await card.getByText("正在安装…").waitFor();
    await reloaded;
    await waitForShell(page);
    assert.equal(await page.evaluate(() => window.__beforeRestart), undefined, "a new page");
    assert.equal(new URL(page.url()).origin, restarting.origin);
    const again = await restarting.command("update_current");
    assert.deepEqual(again, { ok: true, value: "1.0.0" }, "the new program takes the old token");
    await restarting.command("quit_app");
  } finally {
    await page.close();
    await restarting.stop();
    await packages.stop();
    // The restarted program is no child of this test: it is found through its lock file.
    const holder = Number.parseInt(readFileSync(join(dir, "data", ".hmdesktop.lock"), "utf8"), 10);
    await until(() => !alive(holder), { timeout: 5_000, what: "the restarted program to quit" }).catch(() => process.kill(holder, "SIGKILL"));
    rmSync(dir, { recursive: true, force: true });
  }
});

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}
