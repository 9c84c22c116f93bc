// Shared pieces of the browser end-to-end tests: a fresh installation of the real host in
// serve mode, Debian's Chromium through playwright-core, and a plain static server for
// browser mode.

import { spawn } from "node:child_process";
import { copyFileSync, createReadStream, existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { createServer as createNetServer } from "node:net";
import { tmpdir } from "node:os";
import { basename, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseMoment } from "../../ui/tools/moment.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
export const UI_DIST = resolve(here, "../../ui/dist");
const require = createRequire(resolve(here, "../../ui/package.json"));
const { chromium } = require("playwright-core");

export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--disable-gpu",
  "--disable-quic",
];

function chromiumPath() {
  const path = process.env.CHROMIUM || "/usr/bin/chromium";
  if (!existsSync(path)) throw new Error(`Chromium not found at ${path}: set CHROMIUM to Debian's chromium`);
  return path;
}

/** The built host; the suite fails loudly rather than pass without it. */
export function hostBinary() {
  const bin = process.env.HM_BIN;
  if (!bin) throw new Error("HM_BIN is not set: point it at the built hmdesktop executable (e.g. HM_BIN=$PWD/build/hmdesktop)");
  if (!existsSync(bin)) throw new Error(`HM_BIN=${bin} does not exist: build the host first (make build)`);
  return bin;
}

/**
 * The moment the suite runs at. HM_TEST_NOW, a local date and time such as
 * 2026-12-31T23:55:00, sets it: every page's clock starts there (the browser context's clock,
 * installed before the first page) and runs on, and what a test builds for the host (usage
 * slices, stored documents) is dated from `testNow()`. Unset, both are the real time. The host
 * itself keeps the real clock and drops usage slices older than a week, so choose a moment
 * within the last week or ahead.
 */
const FIXED_NOW = parseMoment(process.env.HM_TEST_NOW);
const shift = FIXED_NOW === null ? 0 : FIXED_NOW - Date.now();

/** The suite's present time (epoch ms): the real time, or HM_TEST_NOW and on since the start. */
export const testNow = () => Date.now() + shift;

/**
 * A time of the suite's day (the local date of `testNow()`), for a test that fixes its page
 * clock well away from midnight and dates its data on that day.
 */
export function todayAt(hour, minute = 0) {
  const d = new Date(testNow());
  d.setHours(hour, minute, 0, 0);
  return d.getTime();
}

export function freePort() {
  return new Promise((res, rej) => {
    const srv = createNetServer();
    srv.once("error", rej);
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
  });
}

/**
 * Copies the host into a fresh folder (so its "data" folder is new) and starts it in serve
 * mode. Resolves once it printed its address. `env` adds to (or overrides) its environment;
 * `port` starts it on a port it had before (a restart), else it gets a free one.
 */
export async function startHost({ dir, env = {}, port: samePort } = {}) {
  const bin = hostBinary();
  const folder = dir ?? mkdtempSync(join(tmpdir(), "hm-e2e-"));
  const exe = join(folder, basename(bin));
  if (!existsSync(exe)) copyFileSync(bin, exe);
  const port = samePort ?? (await freePort());
  // Outside services point at a loopback port where nothing listens: no test reaches the
  // internet, and the shell's update check fails at once (silently, as it should).
  const nowhere = `http://127.0.0.1:${await freePort()}`;
  const proc = spawn(exe, ["--serve", "--port", String(port)], {
    cwd: folder,
    env: {
      ...process.env,
      XDG_CONFIG_HOME: folder,
      HM_OPEN_WINDOWS: "",
      HM_SERVICE_BASE: nowhere,
      HM_WEATHER_BASE: nowhere,
      HM_GEOCODE_BASE: nowhere,
      HM_PHOTO_BASE: nowhere,
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  proc.stderr.on("data", (d) => (stderr += d));
  const url = await new Promise((res, rej) => {
    let out = "";
    const timer = setTimeout(() => rej(new Error(`host printed no HM_URL within 10 s; stderr: ${stderr}`)), 10_000);
    proc.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/^HM_URL=(\S+)$/m);
      if (m) {
        clearTimeout(timer);
        res(m[1]);
      }
    });
    proc.once("exit", (code) => {
      clearTimeout(timer);
      rej(new Error(`host exited with ${code} before printing HM_URL; stderr: ${stderr}`));
    });
  });
  const origin = new URL(url).origin;
  const token = new URL(url).hash.replace(/^#hmt=/, "");
  const host = {
    url,
    origin,
    port,
    token,
    folder,
    dbFile: join(folder, "data", "hemiao.db"),
    /** Calls a command the way the page does. */
    async command(name, args = {}) {
      const res = await fetch(`${origin}/api/cmd/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-HM-Token": token },
        body: JSON.stringify(args),
      });
      return res.json();
    },
    async stored(key = "app_state") {
      const answer = await host.command("state_load", { key });
      if (!answer.ok) throw new Error(`state_load failed: ${answer.error}`);
      return answer.value;
    },
    async stop({ keep = false } = {}) {
      if (proc.exitCode === null) {
        proc.kill("SIGTERM");
        await new Promise((r) => {
          const t = setTimeout(() => {
            proc.kill("SIGKILL");
            r();
          }, 3000);
          proc.once("exit", () => {
            clearTimeout(t);
            r();
          });
        });
      }
      if (!keep && !dir) rmSync(folder, { recursive: true, force: true });
    },
  };
  return host;
}

export async function launchBrowser() {
  const userDataDir = mkdtempSync(join(tmpdir(), "hm-chromium-"));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath(),
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 1280, height: 800 },
  });
  // Every page of the context shares this clock; a test that installs its own moves it.
  if (FIXED_NOW !== null) await context.clock.install({ time: testNow() });
  return {
    context,
    async newPage() {
      const page = await context.newPage();
      page.consoleLines = [];
      page.on("console", (m) => page.consoleLines.push(m.text()));
      return page;
    },
    async close() {
      await context.close();
      rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

/** Records the page's requests to the host's command layer. */
export function recordCommands(page) {
  const calls = [];
  page.on("request", (req) => {
    const m = new URL(req.url()).pathname.match(/^\/api\/(cmd|bridge)\/(.+)$/);
    if (m) calls.push({ kind: m[1], name: m[2], body: req.postData() ? JSON.parse(req.postData()) : null, at: Date.now() });
  });
  return calls;
}

/** Waits until the window entry has drawn and handed out its store. */
export async function waitForShell(page) {
  await page.waitForSelector('[data-testid="shell"]');
  await page.waitForFunction(() => !!window.__HM_STORE__);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function until(check, { timeout = 5000, every = 50, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(every);
  }
}

const TYPES = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".png": "image/png", ".jpg": "image/jpeg", ".json": "application/json" };

/** A plain static server of ui/dist, standing for "the page opened in an ordinary browser". */
export async function startStaticServer(root = UI_DIST) {
  if (!existsSync(join(root, "index.html"))) throw new Error(`${root}/index.html missing: run npm --prefix ui run build`);
  const requests = [];
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    requests.push(path);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end("not found");
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((r) => server.close(r)),
  };
}
