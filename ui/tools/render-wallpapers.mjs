#!/usr/bin/env node
// Renders the gallery's built-in pictures: every widgets/wallpaper/pictures/NAME.svg becomes
// NAME.jpg beside it, 1920 × 1080, drawn by Debian's Chromium (so the CJK fonts of this machine
// draw the slogans). The JPEG files are committed; run this after changing a picture:
//   node tools/render-wallpapers.mjs [NAME ...]

import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const folder = resolve(here, "../widgets/wallpaper/pictures");
const wanted = process.argv.slice(2);
const names = readdirSync(folder)
  .filter((f) => f.endsWith(".svg"))
  .map((f) => f.slice(0, -4))
  .filter((n) => wanted.length === 0 || wanted.includes(n));

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  args: ["--headless", "--no-first-run", "--disable-gpu", "--font-render-hinting=none"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1 });
  for (const name of names) {
    const svg = readFileSync(join(folder, `${name}.svg`), "utf8");
    await page.setContent(`<!doctype html><html><body style="margin:0">${svg}</body></html>`);
    await page.evaluate(() => document.fonts.ready);
    const jpeg = await page.screenshot({ type: "jpeg", quality: 86, clip: { x: 0, y: 0, width: 1920, height: 1080 } });
    writeFileSync(join(folder, `${name}.jpg`), jpeg);
    console.log(`${name}.jpg ${jpeg.length} bytes`);
  }
} finally {
  await browser.close();
}
