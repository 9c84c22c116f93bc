#!/usr/bin/env node
// The pull merge's figures: `node bench/sync/merge_bench.mjs [records, 10000]`. Bundles
// mergeFigures.ts with Vite and runs it in Debian's Chromium (in Node where there is none).
// Prints figures; never fails on a timing.

import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, "../../ui");
const require = createRequire(resolve(ui, "package.json"));
const { build } = await import(pathToFileURL(resolve(ui, "node_modules/vite/dist/node/index.js")).href);
const harness = await import(pathToFileURL(resolve(here, "../../tests/e2e/harness.mjs")).href);
const records = Number(process.argv[2] ?? 10_000);
const AIM_MS = 50;

const out = mkdtempSync(join(tmpdir(), "hm-merge-bench-"));
try {
  await build({
    configFile: false, root: resolve(here, "../.."), logLevel: "error", mode: "production",
    build: { outDir: out, emptyOutDir: true, minify: true, lib: { entry: resolve(here, "mergeFigures.ts"), formats: ["es"], fileName: () => "merge.js" } },
  });
  writeFileSync(join(out, "index.html"), `<!doctype html><meta charset="utf-8"><script type="module">
import { mergeFigures } from "./merge.js"; window.__mergeFigures = mergeFigures;</script>`);

  const print = (where, figures) => {
    console.log(`\npull merge of ${records} records, ${where}`);
    for (const f of figures) {
      const aim = f.name.startsWith("for comparison") ? "" : `≤ ${AIM_MS} ms ${f.median <= AIM_MS ? "(met)" : "(missed)"}`;
      console.log(`  ${f.name.padEnd(52)} ${f.median.toFixed(2).padStart(7)} ms  ${String(f.count).padStart(6)} counted   ${aim}`);
    }
  };

  const executablePath = process.env.CHROMIUM || "/usr/bin/chromium";
  if (existsSync(executablePath)) {
    const { chromium } = require("playwright-core");
    const server = await harness.startStaticServer(out);
    const browser = await chromium.launch({ executablePath, headless: true, args: harness.CHROMIUM_FLAGS });
    try {
      const page = await browser.newPage();
      await page.goto(`${server.origin}/index.html`);
      await page.waitForFunction(() => typeof window.__mergeFigures === "function");
      print("in Chromium (median of 15)", await page.evaluate((n) => window.__mergeFigures(n), records));
    } finally {
      await browser.close();
      await server.close();
    }
  } else {
    const { mergeFigures } = await import(pathToFileURL(join(out, "merge.js")).href);
    print(`in Node ${process.version}, no Chromium here (median of 15)`, mergeFigures(records));
  }
} finally {
  rmSync(out, { recursive: true, force: true });
}
