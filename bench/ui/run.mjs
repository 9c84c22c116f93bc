#!/usr/bin/env node
// UI benchmark: prints figures, never fails on a timing. Run with `npm --prefix ui run bench`;
// `npm --prefix ui run bench -- --quick` runs every figure once on a small document (the check
// that the benchmark still works, which CTest runs).
// Bundles the TypeScript sources with Vite (React in production mode) into a temporary
// folder, then draws into a jsdom page; the mirror write and the plan view are measured in
// Debian's Chromium.

import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const quick = process.argv.includes("--quick");
const ui = resolve(here, "../../ui");
const require = createRequire(resolve(ui, "package.json"));
const { JSDOM } = require("jsdom");
const { build } = await import(pathToFileURL(resolve(ui, "node_modules/vite/dist/node/index.js")).href);
const { default: react } = await import(pathToFileURL(require.resolve("@vitejs/plugin-react")).href);

/** Vite in production mode over the repository, with `options` for what to build into `dir`. */
function bundle(dir, options) {
  return build({
    configFile: false,
    cacheDir: join(dir, ".vite"),
    root: resolve(here, "../.."),
    logLevel: "error",
    mode: "production",
    plugins: [react()],
    define: {
      "process.env.NODE_ENV": JSON.stringify("production"),
      // The version the UI shows, from the same file the UI's own build reads.
      __HM_VERSION__: JSON.stringify(readFileSync(resolve(here, "../../VERSION"), "utf8").trim()),
    },
    // The bench sits outside ui/, so its React imports are pointed at ui's copy.
    resolve: {
      alias: [
        { find: /^react-dom(\/.*)?$/, replacement: `${resolve(ui, "node_modules/react-dom")}$1` },
        { find: /^react(\/.*)?$/, replacement: `${resolve(ui, "node_modules/react")}$1` },
      ],
    },
    ...options,
  });
}

const out = mkdtempSync(join(tmpdir(), "hm-bench-"));
try {
  await bundle(out, {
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
  const result = runFigures(dom.window.document.getElementById("root"), quick);
  const c = result.counts;
  console.log(`document: ${c.tasks} tasks over three years, ${c.days} days of logs, ${c.sessions} sessions, ${c.stickies} stickies`);
  console.log(`document size: ${result.sizeMb.toFixed(2)} MB (compact JSON)`);
  const e = result.entryCounts;
  console.log(`the edits of a session: one year, ${e.tasks} tasks with ${e.entries} timed sessions, ${e.slices} sampled slices, ${e.megabytes.toFixed(2)} MB`);
  console.log("");
  console.log(`${"figure".padEnd(52)} ${"median".padStart(9)} ${"p95".padStart(9)}   aim`);
  for (const f of result.figures) {
    const aim = f.aim ? `< ${f.aim} ms ${f.median < f.aim ? "(met)" : "(missed)"}` : "";
    console.log(`${f.name.padEnd(52)} ${f.median.toFixed(2).padStart(6)} ms ${f.p95.toFixed(2).padStart(6)} ms   ${aim}`);
  }

  await (await import("./search.mjs")).searchInChromium({ bundle, chromiumPage, dir: join(out, "search") });
  await mirrorInChromium(await import(pathToFileURL(join(out, "figures.mjs")).href));
  await exportThroughHost(await import(pathToFileURL(join(out, "figures.mjs")).href));
  await planInChromium(join(out, "plan"));
} finally {
  rmSync(out, { recursive: true, force: true });
}

/** Debian's Chromium with a page of `origin`, or null when there is no browser. */
async function chromiumPage(origin, path) {
  const executablePath = process.env.CHROMIUM || "/usr/bin/chromium";
  if (!existsSync(executablePath)) return null;
  const { chromium } = require("playwright-core");
  const { CHROMIUM_FLAGS } = await import(pathToFileURL(resolve(here, "../../tests/e2e/harness.mjs")).href);
  const browser = await chromium.launch({ executablePath, headless: true, args: CHROMIUM_FLAGS });
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.goto(`${origin}${path}`);
  return { page, close: () => browser.close() };
}

/**
 * The plan view in Chromium: first render of the plan and projects views and one drop on the
 * board, with the mirror written at once or after the frame is painted.
 */
async function planInChromium(dir) {
  await bundle(dir, {
    build: {
      outDir: dir, emptyOutDir: true, minify: true,
      lib: { entry: resolve(here, "planPage.tsx"), formats: ["es"], fileName: () => "plan.js", cssFileName: "plan" },
    },
  });
  const styles = readdirSync(dir).filter((f) => f.endsWith(".css")).map((f) => `<link rel="stylesheet" href="./${f}">`);
  writeFileSync(join(dir, "index.html"), `<!doctype html><html data-theme="light"><head><meta charset="utf-8">
<link rel="stylesheet" href="./app.css">${styles.join("")}</head><body><script type="module" src="./plan.js"></script></body></html>`);
  copyFileSync(resolve(ui, "assets/styles.css"), join(dir, "app.css"));

  const { startStaticServer } = await import(pathToFileURL(resolve(here, "../../tests/e2e/harness.mjs")).href);
  const server = await startStaticServer(dir);
  const browser = await chromiumPage(server.origin, "/index.html");
  if (!browser) {
    console.log("\n(plan view in Chromium skipped: no browser)");
    await server.close();
    return;
  }
  try {
    await browser.page.waitForFunction(() => typeof window.__planFigures === "function");
    const results = await browser.page.evaluate((q) => window.__planFigures(q), quick);
    const row = (name, s, aim) => {
      const mark = aim ? `< ${aim} ms ${s.median < aim ? "(met)" : "(missed)"}` : "";
      console.log(`  ${name.padEnd(68)} ${s.median.toFixed(2).padStart(6)} ms ${s.p95.toFixed(2).padStart(6)} ms   ${mark}`);
    };
    for (const r of results) {
      console.log(`\nplan view in Chromium, ${r.label}: ${r.tasks} tasks, ${r.today} today, ${r.megabytes.toFixed(2)} MB`);
      console.log(`  ${"figure".padEnd(68)} ${"median".padStart(9)} ${"p95".padStart(9)}   aim`);
      row("first render, plan view and board (script + first frame)", r.firstRender.plan, 50);
      row("first render, projects view (script + first frame)", r.firstRender.projects);
      const refused = r.drop["at once"].mirrorFailed ? " (refused: over the quota)" : "";
      for (const [timing, d] of Object.entries(r.drop)) {
        const before = timing === "at once";
        row(before ? "drop on the board, mirror written at once (before)" : "drop on the board, mirror written when idle after the frame (now)", d.update, 16);
        row("  script: operation, write, React", d.script);
        row("  rendering of the frame", d.rendering);
        row(before ? `  of which the mirror write${refused}` : `  later, in idle time: serialise + mirror write${refused}`, d.mirror);
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

/** The mirror write in Debian's Chromium: localStorage.setItem of the document text. */
async function mirrorInChromium({ mirrorSamples }) {
  const { startStaticServer } = await import(pathToFileURL(resolve(here, "../../tests/e2e/harness.mjs")).href);
  const server = await startStaticServer();
  const browser = await chromiumPage(server.origin, "/splash.html");
  if (!browser) {
    console.log("\n(mirror write in Chromium skipped: no browser)");
    await server.close();
    return;
  }
  try {
    const { page } = browser;
    console.log("");
    for (const { label, text } of mirrorSamples(quick)) {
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

/**
 * The CSV of a year's time records through `export_file`: made by the export's function, then
 * written by the host in serve mode (the page's way to it), the aim being 1 s for both.
 */
async function exportThroughHost({ yearCsv }) {
  const csv = yearCsv(quick);
  const mb = Buffer.byteLength(csv.text, "utf8") / 1048576;
  console.log(`\nCSV of a year's time records (${csv.from} to ${csv.to}): ${csv.rows} rows, ${mb.toFixed(2)} MB`);
  console.log(`  made by timeEntriesCsv: ${csv.ms.toFixed(1)} ms`);
  if (!process.env.HM_BIN || !existsSync(process.env.HM_BIN)) {
    console.log("  (export_file through the host skipped: HM_BIN is not set)");
    return;
  }
  const { startHost } = await import(pathToFileURL(resolve(here, "../../tests/e2e/harness.mjs")).href);
  const host = await startHost();
  try {
    const times = [];
    for (let i = 0; i < (quick ? 1 : 7); i++) {
      const t0 = performance.now();
      const answer = await host.command("export_file", { name: "时间记录.csv", content: csv.text });
      times.push(performance.now() - t0);
      if (!answer.ok) throw new Error(`export_file failed: ${answer.error}`);
    }
    times.sort((a, b) => a - b);
    const write = times[Math.floor(times.length / 2)];
    const total = csv.ms + write;
    console.log(`  export_file in serve mode (request, write, answer): ${write.toFixed(1)} ms`);
    console.log(`  both: ${total.toFixed(1)} ms   aim < 1000 ms ${total < 1000 ? "(met)" : "(missed)"}`);
  } finally {
    await host.stop();
  }
}
