#!/usr/bin/env node
// UI benchmark: prints figures, never fails on a timing. Run with `npm --prefix ui run bench`.
// Bundles the TypeScript sources with Vite (React in production mode) into a temporary
// folder, then draws into a jsdom page.

import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, "../../ui");
const require = createRequire(resolve(ui, "package.json"));
const { JSDOM } = require("jsdom");
const { build } = await import(pathToFileURL(resolve(ui, "node_modules/vite/dist/node/index.js")).href);
const { default: react } = await import(pathToFileURL(require.resolve("@vitejs/plugin-react")).href);

const out = mkdtempSync(join(tmpdir(), "hm-bench-"));
try {
  await build({
    configFile: false,
    cacheDir: join(out, ".vite"),
    root: resolve(here, "../.."),
    logLevel: "error",
    mode: "production",
    plugins: [react()],
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    // The bench sits outside ui/, so its React imports are pointed at ui's copy.
    resolve: {
      alias: [
        { find: /^react-dom(\/.*)?$/, replacement: `${resolve(ui, "node_modules/react-dom")}$1` },
        { find: /^react(\/.*)?$/, replacement: `${resolve(ui, "node_modules/react")}$1` },
      ],
    },
    ssr: { noExternal: true },
    build: {
      ssr: resolve(here, "figures.tsx"), outDir: out, emptyOutDir: true, minify: false,
      rollupOptions: { output: { format: "esm", entryFileNames: "figures.mjs" } },
    },
  });

  const dom = new JSDOM("<!doctype html><html><body><div id=root></div></body></html>", { pretendToBeVisual: true });
  globalThis.window = dom.window;
  globalThis.document = dom.window.document;
  globalThis.HTMLElement = dom.window.HTMLElement;
  globalThis.Node = dom.window.Node;
  globalThis.Element = dom.window.Element;

  const { runFigures } = await import(pathToFileURL(join(out, "figures.mjs")).href);
  const result = runFigures(dom.window.document.getElementById("root"));
  const c = result.counts;
  console.log(`document: ${c.tasks} tasks over three years, ${c.days} days of logs, ${c.sessions} sessions, ${c.stickies} stickies`);
  console.log(`document size: ${result.sizeMb.toFixed(2)} MB (compact JSON)`);
  console.log("");
  console.log(`${"figure".padEnd(52)} ${"median".padStart(9)} ${"p95".padStart(9)}   aim`);
  for (const f of result.figures) {
    const aim = f.aim ? `< ${f.aim} ms ${f.median < f.aim ? "(met)" : "(missed)"}` : "";
    console.log(`${f.name.padEnd(52)} ${f.median.toFixed(2).padStart(6)} ms ${f.p95.toFixed(2).padStart(6)} ms   ${aim}`);
  }

  await mirrorInChromium(await import(pathToFileURL(join(out, "figures.mjs")).href));
} finally {
  rmSync(out, { recursive: true, force: true });
}

/** The mirror write in Debian's Chromium: localStorage.setItem of the document text. */
async function mirrorInChromium({ mirrorSamples }) {
  const executablePath = process.env.CHROMIUM || "/usr/bin/chromium";
  const { existsSync } = await import("node:fs");
  if (!existsSync(executablePath)) {
    console.log(`\n(mirror write in Chromium skipped: no browser at ${executablePath})`);
    return;
  }
  const { chromium } = require("playwright-core");
  const { startStaticServer, CHROMIUM_FLAGS } = await import(pathToFileURL(resolve(here, "../../tests/e2e/harness.mjs")).href);
  const server = await startStaticServer();
  const browser = await chromium.launch({ executablePath, headless: true, args: CHROMIUM_FLAGS });
  try {
    const page = await browser.newPage();
    await page.goto(`${server.origin}/splash.html`);
    console.log("");
    for (const { label, text } of mirrorSamples()) {
      const r = await page.evaluate((t) => {
        const times = [];
        let failure = null;
        for (let i = 0; i < 9; i++) {
          const v = t.slice(0, -1) + " ".repeat(i % 2) + "}"; // a different text each time
          const t0 = performance.now();
          try {
            localStorage.setItem("hma.state.v1", v);
          } catch (e) {
            failure = e.name;
          }
          times.push(performance.now() - t0);
        }
        localStorage.clear();
        times.sort((a, b) => a - b);
        return { median: times[4], failure };
      }, text);
      const mb = (Buffer.byteLength(text, "utf8") / 1048576).toFixed(2);
      console.log(`mirror write in Chromium, ${label} (${mb} MB): ${r.median.toFixed(1)} ms${r.failure ? ` — ${r.failure}, the mirror keeps its old text` : ""}`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
}
