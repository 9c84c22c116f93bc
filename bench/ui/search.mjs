// The search's figures, printed by run.mjs: the panel and its rule on a year's document in
// Debian's Chromium. `quick` runs each figure once on a small document.

import { copyFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

/** `bundle(dir, options)` and `chromiumPage(origin, path)` are run.mjs's. */
export async function searchInChromium({ bundle, chromiumPage, dir, quick = process.argv.includes("--quick") }) {
  await bundle(dir, {
    build: {
      outDir: dir, emptyOutDir: true, minify: true,
      lib: { entry: resolve(here, "searchPage.tsx"), formats: ["es"], fileName: () => "search.js", cssFileName: "search" },
      // The pinyin library is a chunk of its own, as in the program; the static server knows ".js".
      rollupOptions: { output: { chunkFileNames: "[name]-[hash].js" } },
    },
  });
  const styles = readdirSync(dir).filter((f) => f.endsWith(".css")).map((f) => `<link rel="stylesheet" href="./${f}">`);
  writeFileSync(join(dir, "index.html"), `<!doctype html><html data-theme="light"><head><meta charset="utf-8">
<link rel="stylesheet" href="./app.css">${styles.join("")}</head><body><script type="module" src="./search.js"></script></body></html>`);
  copyFileSync(resolve(here, "../../ui/assets/styles.css"), join(dir, "app.css"));

  const { startStaticServer } = await import(pathToFileURL(resolve(here, "../../tests/e2e/harness.mjs")).href);
  const server = await startStaticServer(dir);
  const browser = await chromiumPage(server.origin, "/index.html");
  if (!browser) {
    console.log("\n(search in Chromium skipped: no browser)");
    await server.close();
    return;
  }
  try {
    await browser.page.waitForFunction(() => typeof window.__searchFigures === "function");
    const r = await browser.page.evaluate((q) => window.__searchFigures(q), quick);
    const row = (name, s, aim) => {
      const mark = aim ? `< ${aim} ms ${s.median < aim && s.p95 < aim ? "(met)" : "(missed)"}` : "";
      console.log(`  ${name.padEnd(68)} ${s.median.toFixed(2).padStart(6)} ms ${s.p95.toFixed(2).padStart(6)} ms   ${mark}`);
    };
    console.log(`\nsearch in Chromium: ${r.tasks} tasks, ${r.logs} logs, ${r.stickies} stickies, ${r.notes} notes, ${r.megabytes.toFixed(2)} MB`);
    console.log(`  ${"figure".padEnd(68)} ${"median".padStart(9)} ${"p95".padStart(9)}   aim`);
    row("one keystroke in the panel, until its results are in the page", r.toResults, 30);
    row("  until the frame that shows them is painted", r.toFrame);
    row("  of which the search rule (searchState)", r.rule);
    console.log(`  first keystroke on records not read before (every text folded once): ${r.firstKeystroke.toFixed(1)} ms;`);
    console.log(`  first query by pinyin initials (every title's initials read once): ${r.firstInitials.toFixed(1)} ms;`);
    console.log(`  so the panel reads ahead when it opens, in 8 ms slices: ${r.readAhead.toFixed(1)} ms in all, after which`);
    console.log(`  the first keystroke takes ${r.firstAfterReadAhead.toFixed(1)} ms`);
  } finally {
    await browser.close();
    await server.close();
  }
}
