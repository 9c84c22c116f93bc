// hmdesktop.exe's windows under Wine, with the stand-in WebView2 client DLL the build makes
// (Wine has no runtime): the calls the host makes on each window's controller and view, the
// reload after a failed page process, the fallback to Edge windows (a msedge.exe that only
// records its start), and the self-check's report. Each run from a fresh folder of its own.
//   node webview_smoke.mjs WINE BUILD_WIN
import { spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";

const [wine, build] = process.argv.slice(2);
const standin = join(build, "host/platform/webview2-standin/EmbeddedBrowserWebView.dll");
const fakeEdge = join(build, "host/shell/windows/fake-edge/msedge.exe");
const windowsPath = (path) => "Z:" + path.replaceAll("/", "\\");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The per-user folder of the prefix's user, where debug.log is.
const users = join(process.env.WINEPREFIX, "drive_c/users");
const debugLog = () => {
  for (const user of ["root", process.env.USER ?? ""]) {
    const file = join(users, user, "AppData/Roaming/cn.hemiao.hmdesktop/debug.log");
    if (existsSync(file)) return file;
  }
  return null;
};
const logSize = () => (debugLog() ? statSync(debugLog()).size : 0);
const logSince = (size) => (debugLog() ? readFileSync(debugLog()).subarray(size).toString() : "");

async function waitFor(what, check, ms = 30000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const found = check();
    if (found) return found;
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await sleep(100);
  }
}
const readText = (file) => (existsSync(file) ? readFileSync(file, "utf8") : "");

// Starts a copy of the program in a fresh folder; `setUp(folder)` adds files and answers the
// environment.
function start(name, args, setUp) {
  const folder = mkdtempSync(join(tmpdir(), `hm-wine-${name}-`));
  copyFileSync(join(build, "hmdesktop.exe"), join(folder, "hmdesktop.exe"));
  const env = { ...process.env, HM_OPEN_WINDOWS: "", ...setUp(folder) };
  const child = spawn(wine, [join(folder, "hmdesktop.exe"), ...args], { env, stdio: ["ignore", "pipe", "inherit"] });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  return { folder, child, exited, output: () => output };
}

async function command(address, name, args = {}) {
  const url = new URL(address);
  const reply = await fetch(`${url.protocol}//${url.host}/api/cmd/${name}`, {
    method: "POST",
    headers: { "X-HM-Token": url.hash.replace("#hmt=", ""), "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  return reply.json();
}

function withRuntime(folder) {
  const runtime = join(folder, "runtime/EBWebView/x64");
  mkdirSync(runtime, { recursive: true });
  copyFileSync(standin, join(runtime, "EmbeddedBrowserWebView.dll"));
  return {
    WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: windowsPath(join(folder, "runtime")),
    HM_STANDIN_RECORD: join(folder, "calls.txt"),
  };
}

const runs = [];
async function run(name, body) {
  const begin = Date.now();
  try {
    await body();
    console.log(`${name}: passed in ${((Date.now() - begin) / 1000).toFixed(1)} s`);
  } catch (error) {
    console.log(`${name}: FAILED`);
    throw error;
  } finally {
    for (const started of runs.splice(0)) {
      started.child.kill();
      rmSync(started.folder, { recursive: true, force: true });
    }
  }
}

await run("controller calls", async () => {
  const size = logSize();
  const app = start("webview", [], (folder) => ({ ...withRuntime(folder), HM_STANDIN_FAIL_RENDERER: "?pet=1" }));
  runs.push(app);
  const calls = join(app.folder, "calls.txt");
  await waitFor("the pages and the pet's reload", () => /navigate .*\?widget=1/.test(readText(calls)) && /view 3 reload/.test(readText(calls)));
  const lines = readText(calls).split("\n");
  const of = (n) => lines.filter((line) => line.startsWith(`controller ${n} `) || line.startsWith(`view ${n} `));
  // One controller per window, in the table's order, each of its window.
  assert.deepEqual(lines.filter((line) => / parent /.test(line)), [
    "controller 1 parent hm-splash",
    "controller 2 parent 禾苗桌面助手",
    "controller 3 parent zi",
    "controller 4 parent 禾苗 · 桌面卡片",
  ]);
  const main = of(2).find((line) => line.includes("navigate")).replace("view 2 navigate ", "");
  const url = new URL(main);
  assert.equal(url.hostname, "127.0.0.1");
  assert.match(url.hash, /^#hmt=[0-9a-f]{64}$/);
  const page = `${url.protocol}//${url.host}/`;
  const table = [
    // controller, background (A,R,G,B), client area at 96 DPI, page
    [1, "0,255,255,255", "0,0,400,320", `${page}splash.html`],
    [2, "255,246,250,242", "0,0,1320,860", `${page}${url.hash}`],
    [3, "0,255,255,255", "0,0,220,250", `${page}?pet=1${url.hash}`],
    [4, "255,255,255,255", "0,0,372,560", `${page}?widget=1${url.hash}`],
  ];
  for (const [n, background, bounds, address] of table) {
    const calls = of(n);
    assert.ok(calls.includes(`controller ${n} background ${background}`), `${n}: ${calls}`);
    assert.ok(calls.includes(`controller ${n} bounds ${bounds}`), `${n}: ${calls}`);
    assert.ok(calls.includes(`controller ${n} visible 1`), `${n}: ${calls}`);
    assert.ok(calls.includes(`view ${n} navigate ${address}`), `${n}: ${calls}`);
  }
  // Only the pet's page process failed, and only its page was loaded again.
  assert.deepEqual(lines.filter((line) => line.endsWith(" reload")), ["view 3 reload"]);
  // The commands reach the host, the desk windows are ours.
  assert.deepEqual(await command(main, "show_card_window"), { ok: true, value: null });
  await waitFor("the card shown", () => /card shown \(native\)/.test(logSince(size)));
  const log = logSince(size);
  assert.match(log, /webview2 runtime 120\.0\.2210\.91 \(WEBVIEW2_BROWSER_EXECUTABLE_FOLDER\)/);
  assert.match(log, /webview pet process failed \(kind 1\); reloading/);
  assert.doesNotMatch(log, /using Edge windows/);
  // The fail-safe shows the main window (the stand-in runs no page, so app_ready never comes)
  // and the splash's controller closes with its window.
  await waitFor("the splash closed", () => /controller 1 close/.test(readText(calls)), 15000);
  assert.deepEqual(await command(main, "quit_app"), { ok: true, value: null });
  assert.equal(await app.exited, 0);
});

await run("fallback to Edge", async () => {
  const size = logSize();
  const app = start("fallback", [], (folder) => {
    // A runtime folder without its client DLL; msedge.exe beside the program is found first.
    mkdirSync(join(folder, "runtime"));
    copyFileSync(fakeEdge, join(folder, "msedge.exe"));
    return {
      WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: windowsPath(join(folder, "runtime")),
      HM_FAKE_EDGE_RECORD: join(folder, "edge.txt"),
    };
  });
  runs.push(app);
  const started = Date.now();
  const edge = await waitFor("Edge started", () => readText(join(app.folder, "edge.txt")));
  console.log(`  Edge started ${Date.now() - started} ms after the program`);
  const address = /--app=(\S+)/.exec(edge)[1];
  assert.match(address, /^http:\/\/127\.0\.0\.1:\d+\/#hmt=[0-9a-f]{64}$/);
  assert.match(edge, /--user-data-dir=C:\\users\\[^\\]+\\AppData\\Roaming\\cn\.hemiao\.hmdesktop\\edge/);
  assert.match(edge, /--window-size=1320,860/);
  const log = logSince(size);
  assert.equal(log.match(/webview2 unavailable/g)?.length, 1, log);
  assert.match(log, /webview2 unavailable: no client DLL at .*EmbeddedBrowserWebView\.dll; using Edge windows/);
  assert.deepEqual(await command(address, "quit_app"), { ok: true, value: null });
  assert.equal(await app.exited, 0);
});

await run("self-check", async () => {
  const app = start("self-check", ["--self-check"], withRuntime);
  runs.push(app);
  assert.equal(await app.exited, 0);
  const report = app.output().replaceAll("\r\n", "\n");
  assert.match(report, /WebView2 runtime: 120\.0\.2210\.91 \(WEBVIEW2_BROWSER_EXECUTABLE_FOLDER\)/);
  assert.match(report, /browser version: 120\.0\.2210\.91 \(stand-in\)/);
  assert.match(report, /splash first frame: \d+ ms after the process started/);
  assert.match(report, /main window shown: \d+ ms/);
  assert.match(report, /pet transparency: transparent background taken/);
  // The stand-in runs no page, so the bridge never answers.
  assert.match(report, /bridge round trip .*: no answer within 5000 ms/);
  assert.match(report, /idle, main shown: [\d.]+ s CPU per minute over \d+ processes/);
  const file = join(debugLog(), "../self-check.txt");
  assert.equal(readFileSync(file, "utf8"), report);
  for (const line of report.trim().split("\n")) console.log("  " + line);
});

await run("self-check without a runtime", async () => {
  const app = start("self-check-none", ["--self-check"], (folder) => ({
    WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: windowsPath(join(folder, "nothing")),
  }));
  runs.push(app);
  assert.equal(await app.exited, 2);
  assert.match(app.output(), /WebView2 runtime: unavailable: no client DLL at /);
});
console.log("webview smoke passed");
