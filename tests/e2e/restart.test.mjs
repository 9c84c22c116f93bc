// A tab that stays open while the host starts again on the same port with a new token: the
// work written meanwhile is not lost, whether the new address is pasted or the tab reloaded.

import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, beforeEach, test } from "node:test";
import { hostBinary, launchBrowser, startHost, until, waitForShell } from "./harness.mjs";

let browser;
let folder;
let host;

before(async () => {
  hostBinary();
  browser = await launchBrowser();
});
after(async () => browser?.close());
beforeEach(async () => {
  folder = mkdtempSync(join(tmpdir(), "hm-e2e-restart-"));
  host = await startHost({ dir: folder });
});
afterEach(async () => {
  await host?.stop();
  rmSync(folder, { recursive: true, force: true });
});

/** Writes a quick note the way the user does: 记一笔, type, Enter. */
async function writeNote(page, text) {
  await page.getByTestId("header.quickNote").click();
  await page.getByTestId("dialog.quickNote").waitFor();
  await page.getByTestId("quicknote.text").fill(text);
  await page.keyboard.press("Enter");
  await page.getByTestId("dialog.quickNote").waitFor({ state: "detached" });
}

const storedNotes = async (h) => {
  const text = await h.stored();
  return text ? JSON.parse(text).notes.map((n) => n.content) : [];
};
const shownNotes = (page) => page.evaluate(() => window.__HM_STORE__.state.notes.map((n) => n.content));

/** Stops the host and starts it again in the same folder on the same port: a new token. */
async function restartHost() {
  const port = host.port;
  const oldToken = host.token;
  await host.stop();
  host = await startHost({ dir: folder, port });
  assert.notEqual(host.token, oldToken);
}

async function openTab() {
  const page = await browser.newPage();
  await page.goto(host.url);
  await waitForShell(page);
  await writeNote(page, "重启前记的");
  await until(async () => (await storedNotes(host)).includes("重启前记的"), { what: "the first note in the database" });
  return page;
}

test("pasting the new address: the failed save is shown, then made, and a later note survives a reload", async () => {
  const page = await openTab();
  await restartHost();

  await writeNote(page, "重启后、粘贴前记的");
  const banner = page.getByTestId("banner.save");
  await banner.waitFor({ timeout: 8000 });
  assert.match(await banner.innerText(), /没保存上…/);
  assert.match(await banner.innerText(), /把程序新给出的地址粘到地址栏/);

  // Pasting the new address changes only the fragment: the page stays and takes the new token.
  await page.evaluate((url) => (location.href = url), host.url);
  await banner.waitFor({ state: "detached", timeout: 8000 });
  await until(async () => (await storedNotes(host)).includes("重启后、粘贴前记的"), { what: "the note written before the paste, saved" });
  assert.ok(!page.url().includes("hmt="), page.url());

  await writeNote(page, "粘贴后记的");
  await until(async () => (await storedNotes(host)).includes("粘贴后记的"), { what: "the note written after the paste, saved" });
  await page.reload();
  await waitForShell(page);
  assert.deepEqual(await shownNotes(page), ["粘贴后记的", "重启后、粘贴前记的", "重启前记的"]);
  await page.close();
});

test("reloading with the new address: the mirror's unsaved note wins over the older database copy", async () => {
  const page = await openTab();
  await restartHost();
  // Its save is refused: the page still has the old token.
  const refused = page.waitForResponse((r) => r.url().endsWith("/api/cmd/state_save") && r.request().postData().includes("没存进数据库的"));
  await writeNote(page, "没存进数据库的");
  assert.equal((await refused).status(), 403);
  assert.deepEqual(await storedNotes(host), ["重启前记的"]);

  // A fresh load of the new address, as opening it in the same tab again does.
  await page.goto("about:blank");
  await page.goto(host.url);
  await waitForShell(page);
  assert.deepEqual(await shownNotes(page), ["没存进数据库的", "重启前记的"]);
  await until(async () => (await storedNotes(host)).includes("没存进数据库的"), { what: "the mirror's note saved into the database" });
  assert.equal(await page.getByTestId("banner.save").count(), 0);
  await page.close();
});
