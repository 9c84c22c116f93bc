// hmdesktop.exe in serve mode under Wine, from a fresh folder of its own: the serve contract, the
// SQLite store, the data folder and an export with a Chinese name, then quit_app.
//   node serve_smoke.mjs WINE HMDESKTOP_EXE
import { spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";

const [wine, exe] = process.argv.slice(2);
const folder = mkdtempSync(join(tmpdir(), "hm-wine-serve-"));
copyFileSync(exe, join(folder, "hmdesktop.exe"));
const child = spawn(wine, [join(folder, "hmdesktop.exe"), "--serve", "--port", "0"], {
  stdio: ["ignore", "pipe", "inherit"],
});
const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));

const address = await new Promise((resolve, reject) => {
  let text = "";
  const timer = setTimeout(() => reject(new Error("no HM_URL within 60 s: " + text)), 60000);
  child.stdout.on("data", (chunk) => {
    text += chunk;
    const line = /HM_URL=(\S+)/.exec(text);
    if (line) {
      clearTimeout(timer);
      resolve(line[1]);
    }
  });
});
const url = new URL(address);
const token = url.hash.replace("#hmt=", "");
const base = `${url.protocol}//${url.host}`;

async function command(name, args = {}, key = token) {
  const reply = await fetch(`${base}/api/cmd/${name}`, {
    method: "POST",
    headers: { "X-HM-Token": key, "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  return { status: reply.status, body: reply.status === 200 ? await reply.json() : await reply.text() };
}

try {
  const page = await fetch(`${base}/`);
  assert.equal(page.status, 200);
  assert.match(await page.text(), /<html/i);
  assert.equal((await command("data_dir", {}, "wrong")).status, 403);

  const state = JSON.stringify({ tasks: [{ title: "写周报" }] });
  assert.deepEqual((await command("state_save", { key: "app_state", value: state })).body, { ok: true, value: null });
  assert.deepEqual((await command("state_load", { key: "app_state" })).body, { ok: true, value: state });
  assert.equal(readFileSync(join(folder, "data", "hemiao.db")).subarray(0, 15).toString(), "SQLite format 3");

  // Wine shows the Linux root as drive Z:.
  const dataDir = (await command("data_dir")).body.value;
  assert.equal(dataDir, "Z:" + join(folder, "data").replaceAll("/", "\\"));
  assert.ok(existsSync(join(folder, "data", "这个文件夹里是你的数据.txt")));

  const exported = (await command("export_file", { name: "周报.md", content: "内容" })).body;
  assert.equal(exported.ok, true, JSON.stringify(exported));
  assert.equal(exported.value, dataDir + "\\导出\\周报.md");
  assert.deepEqual(readFileSync(join(folder, "data", "导出", "周报.md")), Buffer.from("\uFEFF内容"));

  assert.equal((await command("update_current")).body.value, "1.0.0");
  assert.deepEqual((await command("quit_app")).body, { ok: true, value: null });
  assert.equal(await exited, 0);
  console.log("serve smoke passed");
} finally {
  child.kill();
  rmSync(folder, { recursive: true, force: true });
}
