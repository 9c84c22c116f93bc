// The wallpaper gallery: an online photo from a loopback photo service made the desktop
// wallpaper through the host (with a stand-in gsettings), the in-app background, and the
// browser-mode download.

import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { launchBrowser, startHost, startStaticServer, until, waitForShell } from "./harness.mjs";
import { jpegSize, pngPicture } from "./picture-files.mjs";

let browser;
let photos;
let host;
let folder;

// A 4000 × 3000 photo with enough detail that its JPEG is far from empty.
const PHOTO = pngPicture(4000, 3000, (x, y) => [(x * 255) / 4000, (y * 255) / 3000, ((x >> 4) + (y >> 4)) & 1 ? 210 : 50]);

/** The photo service: /1920/1080?random=… answers the photo, or 503 while `down` is set. */
async function startPhotoService() {
  const service = { requests: [], down: false };
  const server = createServer((req, res) => {
    service.requests.push(req.url);
    const ok = !service.down && new URL(req.url, "http://x").pathname === "/1920/1080";
    res.writeHead(ok ? 200 : 503, { "Content-Type": "image/png", "Access-Control-Allow-Origin": "*" });
    res.end(ok ? PHOTO : "");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  service.base = `http://127.0.0.1:${server.address().port}`;
  service.close = () => new Promise((r) => server.close(r));
  return service;
}

// gsettings as the host runs it, keeping what was set in a file beside it; while a file
// "refuse" lies beside it, it changes nothing (as a locked-down desktop does).
function standInGsettings(bin) {
  mkdirSync(bin, { recursive: true });
  const store = join(bin, "picture-uri");
  writeFileSync(
    join(bin, "gsettings"),
    `#!/bin/sh
case "$1" in
  writable) echo true ;;
  set) [ -e '${join(bin, "refuse")}' ] || { [ "$3" = picture-uri ] && printf '%s' "$4" > '${store}'; } ;;
  get) cat '${store}'; echo ;;
esac
`,
  );
  chmodSync(join(bin, "gsettings"), 0o755);
  return store;
}

before(async () => {
  browser = await launchBrowser();
  photos = await startPhotoService();
  folder = mkdtempSync(join(tmpdir(), "hm-e2e-wallpaper-"));
  mkdirSync(join(folder, "cn.hemiao.hmdesktop"), { recursive: true });
  writeFileSync(join(folder, "cn.hemiao.hmdesktop", "config.json"), JSON.stringify({ photo_base: photos.base }));
  standInGsettings(join(folder, "bin"));
  process.env.PATH = `${join(folder, "bin")}:${process.env.PATH}`;
  host = await startHost({ dir: folder });
});

after(async () => {
  await browser?.close();
  await host?.stop();
  await photos?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function openGallery(page, url) {
  await page.goto(url);
  await waitForShell(page);
  await page.getByTestId("nav.wallpaper").click();
  await page.getByTestId("wallpaper").waitFor();
}

const message = (page) => page.getByTestId("wallpaper.message").textContent();

test("a 4000 × 3000 online photo reaches the host as a 2560 × 1920 JPEG and becomes the wallpaper", async () => {
  const page = await browser.newPage();
  await openGallery(page, host.url);
  await page.getByRole("button", { name: "联网换一张" }).click();
  await until(async () => (await message(page)) === "取到一张随机摄影壁纸，可以设为软件背景", { what: "the fetched photo" });
  assert.match(photos.requests.at(-1), /^\/1920\/1080\?random=\d{13}$/);
  assert.equal(await page.getByTestId("wallpaper.tile.online").getAttribute("aria-pressed"), "true");
  assert.equal(await page.getByAltText("联网壁纸").getAttribute("src"), photos.base + photos.requests.at(-1));
  assert.equal(await page.getByAltText("预览").getAttribute("src"), photos.base + photos.requests.at(-1));

  await page.getByRole("button", { name: "换成电脑桌面壁纸" }).click();
  await until(async () => (await message(page)) === "电脑桌面壁纸已经换成这张了，等两秒看看桌面", { timeout: 15_000, what: "the desktop wallpaper" });

  const wallpapers = readdirSync(join(folder, "data", "wallpaper"));
  assert.equal(wallpapers.length, 1);
  assert.match(wallpapers[0], /^desktop_\d{13}\.jpg$/);
  const written = readFileSync(join(folder, "data", "wallpaper", wallpapers[0]));
  assert.deepEqual(jpegSize(written), { width: 2560, height: 1920 });
  const uri = readFileSync(join(folder, "bin", "picture-uri"), "utf8");
  assert.match(uri, new RegExp(`^'file://.*/data/wallpaper/${wallpapers[0]}'$`));
  await page.close();
});

test("a desktop that keeps its wallpaper is named as the reason", async () => {
  const page = await browser.newPage();
  const refuse = join(folder, "bin", "refuse");
  writeFileSync(refuse, "");
  try {
    await openGallery(page, host.url);
    await page.getByTestId("wallpaper.tile.facai").click();
    await page.getByRole("button", { name: "换成电脑桌面壁纸" }).click();
    const said = "换壁纸失败：系统拒绝了壁纸设置。可以先下载这张，再在系统的壁纸设置里换";
    await until(async () => (await message(page)) === said, { timeout: 15_000, what: "the host's reason" });
  } finally {
    rmSync(refuse, { force: true });
    await page.close();
  }
});

test("the in-app background is set, shown in the shell and restored; offline says so", async () => {
  const page = await browser.newPage();
  await openGallery(page, host.url);
  await page.getByTestId("wallpaper.tile.linjian").click();
  assert.equal(await page.getByTestId("wallpaper.preview").getByText("林间晨雾").count(), 1);
  await page.getByRole("button", { name: "设为软件背景" }).click();
  assert.equal(await message(page), "已铺到软件背景，去工作台看看");
  assert.equal(await page.evaluate(() => window.__HM_STORE__.state.settings.wallpaper), "linjian");
  assert.match(await page.getByTestId("shell.wallpaper").getAttribute("style"), /linjian[^"]*\.jpg/);
  assert.equal(await page.getByTestId("wallpaper.tile.linjian").getByText("使用中").count(), 1);
  assert.equal(await page.getByTestId("wallpaper.preview").getByText("已应用").count(), 1);

  await page.getByRole("button", { name: "恢复默认背景" }).click();
  assert.equal(await message(page), "已恢复默认晨光背景");
  assert.equal(await page.evaluate(() => window.__HM_STORE__.state.settings.wallpaper), null);
  assert.equal(await page.getByTestId("shell.wallpaper").count(), 0);
  assert.equal(await page.getByRole("button", { name: "恢复默认背景" }).count(), 0);
  for (const name of ["设为软件背景", "下载这张（1920×1080）", "换成电脑桌面壁纸"]) {
    assert.equal(await page.getByRole("button", { name }).isDisabled(), true, name);
  }
  assert.equal(await page.getByTestId("wallpaper.preview").getByText("未选择").count(), 1);

  photos.down = true;
  await page.getByRole("button", { name: "联网换一张" }).click();
  await until(async () => (await message(page)) === "没连上网，先看本地这几张吧", { what: "the offline message" });
  assert.equal(await page.getByTestId("wallpaper.tile.online").count(), 0);
  photos.down = false;
  await page.close();
});

test("without the host the pictures are downloads", async () => {
  const server = await startStaticServer();
  const page = await browser.newPage();
  try {
    await openGallery(page, `${server.origin}/`);
    await page.getByTestId("wallpaper.tile.moyu").click();
    for (const [button, said] of [
      ["下载这张（1920×1080）", "已下载到「下载」文件夹"],
      ["换成电脑桌面壁纸", "已下载到「下载」文件夹：在系统的壁纸设置里选这张，桌面壁纸就换好了"],
    ]) {
      const download = page.waitForEvent("download");
      await page.getByRole("button", { name: button }).click();
      const file = await download;
      assert.match(file.suggestedFilename(), /^壁纸-\d{13}\.jpg$/);
      assert.deepEqual(jpegSize(readFileSync(await file.path())), { width: 1920, height: 1080 });
      await until(async () => (await message(page)) === said, { what: said });
    }
  } finally {
    await page.close();
    await server.close();
  }
});
