#!/usr/bin/env node
// The first frame's theme in Debian's Chromium, on a mirror the size of a year's document:
// the early theme script as it reads the theme's own key, and as it read the whole mirror
// before (which a mirror from an older version still makes it do). Also the mirror write
// itself (localStorage.setItem of the text), the part of the idle-time write that serialising
// less cannot shorten. Prints figures, never fails on a timing.
// Run: node bench/ui/earlyTheme.mjs [--quick]

import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const quick = process.argv.includes("--quick");
const { launchBrowser, startStaticServer } = await import(pathToFileURL(resolve(here, "../../tests/e2e/harness.mjs")).href);
const script = readFileSync(resolve(here, "../../ui/assets/theme-early.js"), "utf8");

const server = await startStaticServer();
const browser = await launchBrowser().catch(() => null);
if (!browser) {
  console.log("(early theme in Chromium skipped: no browser)");
  await server.close();
  process.exit(0);
}
try {
  const page = await browser.newPage();
  await page.goto(`${server.origin}/splash.html`);
  const r = await page.evaluate(({ script, tasks, runs }) => {
    // A mirror like a year's document: tasks with titles, notes and timed sessions.
    const records = [];
    for (let i = 0; i < tasks; i++) {
      records.push({
        id: `t_${i.toString(36)}`, projectId: `p_${i % 40}`, title: `核对第${i}号事项的材料并整理归档`, note: i % 4 ? "" : "跟进一下，周五前给到反馈。",
        status: "done", priority: 2, planDate: "2026-03-05", spentMin: 42, entries: [{ id: `e_${i}`, start: 1772672400000 + i, end: 1772676000000 + i, source: "timer" }],
      });
    }
    const mirror = JSON.stringify({ tasks: records, settings: { theme: "dark" } });
    const run = new Function(script);
    const median = (f) => {
      const times = [];
      for (let k = 0; k < runs; k++) {
        document.documentElement.removeAttribute("data-theme");
        const t0 = performance.now();
        f();
        times.push(performance.now() - t0);
      }
      return times.sort((a, b) => a - b)[Math.floor(runs / 2)];
    };
    const out = { mb: new Blob([mirror]).size / 1048576 };
    localStorage.clear();
    localStorage.setItem("hma.state.v1", mirror);
    out.mirrorOnly = median(run);
    localStorage.setItem("hma.theme.v1", "dark");
    out.themeKey = median(run);
    out.painted = document.documentElement.getAttribute("data-theme");
    out.setItem = median(() => localStorage.setItem("hma.state.v1", mirror.slice(0, -1) + " }"));
    localStorage.clear();
    return out;
  }, { script, tasks: quick ? 500 : 9000, runs: quick ? 3 : 15 });
  console.log(`early theme in Chromium, a mirror of ${r.mb.toFixed(2)} MB (painted ${r.painted}):`);
  console.log(`  read from the theme key                 ${r.themeKey.toFixed(2).padStart(7)} ms`);
  console.log(`  read from the whole mirror (before)     ${r.mirrorOnly.toFixed(2).padStart(7)} ms`);
  console.log(`  the mirror write alone (setItem)        ${r.setItem.toFixed(2).padStart(7)} ms`);
} finally {
  await browser.close();
  await server.close();
}
