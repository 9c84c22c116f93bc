// Text over a wallpaper stays readable: for every built-in picture in both themes, the text that
// lies over the picture (not on an opaque card) keeps the WCAG AA contrast with every pixel under
// it, measured on a screenshot of the page with the text made transparent.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, waitForShell } from "./harness.mjs";
import { openSection } from "./work.mjs";

const PICTURES = ["zuiti", "facai", "xiaban", "moyu", "jiayou", "biejuan", "linjian", "chuangbian"];
const SECTIONS = ["dashboard", "plan", "calendar", "sticky", "projects", "logs", "stats", "weather", "remind", "wallpaper", "my", "about", "help", "settings"];

let browser;
let host;
let reader; // a page of its own that reads the screenshots' pixels

before(async () => {
  hostBinary();
  browser = await launchBrowser();
  host = await startHost();
  reader = await browser.newPage();
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

/**
 * The text runs of the page that lie over the wallpaper: no ancestor below the shell paints an
 * opaque background under them. Each with its colour, whether it is large text and its boxes.
 */
const textOverWallpaper = (page) =>
  page.evaluate(() => {
    const rgba = (s) => {
      const m = s.match(/rgba?\(([^)]+)\)/);
      if (!m) return null;
      const [r, g, b, a = 1] = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
      return { r, g, b, a };
    };
    const opaqueUnder = (el) => {
      for (let e = el; e && !e.classList.contains("app"); e = e.parentElement) {
        const bg = rgba(getComputedStyle(e).backgroundColor);
        if (bg && bg.a >= 0.95) return true;
        if (getComputedStyle(e).backgroundImage !== "none" && !e.classList.contains("wallpaper")) return true;
      }
      return false;
    };
    const runs = [];
    const walker = document.createTreeWalker(document.querySelector(".app"), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.textContent.trim()) continue;
      const el = node.parentElement;
      const style = getComputedStyle(el);
      if (style.visibility === "hidden" || Number(style.opacity) === 0) continue;
      if (opaqueUnder(el)) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const boxes = [...range.getClientRects()]
        .filter((r) => r.width > 1 && r.height > 1 && r.bottom > 0 && r.top < innerHeight && r.right > 0 && r.left < innerWidth)
        .map((r) => ({ x: r.left, y: r.top, width: r.width, height: r.height }));
      if (!boxes.length) continue;
      const size = parseFloat(style.fontSize);
      const bold = Number(style.fontWeight) >= 700;
      runs.push({ text: node.textContent.trim().slice(0, 24), color: rgba(style.color), large: size >= 24 || (bold && size >= 18.66), boxes });
    }
    return runs;
  });

/** The lowest contrast of each run's colour against the pixels of a screenshot under its boxes. */
async function lowestContrasts(page, runs) {
  const hide = await page.addStyleTag({ content: "*, *::before, *::after { color: transparent !important; -webkit-text-fill-color: transparent !important; text-shadow: none !important; caret-color: transparent !important; }" });
  const png = await page.screenshot();
  await hide.evaluate((el) => el.remove());
  return reader.evaluate(async ({ data, runs }) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const canvas = new OffscreenCanvas(img.width, img.height);
    const ctx = canvas.getContext("2d");
    ctx.drawImage(img, 0, 0);
    const pixels = ctx.getImageData(0, 0, img.width, img.height).data;
    const lin = (c) => {
      const v = c / 255;
      return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    };
    const luminance = (r, g, b) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    return runs.map((run) => {
      let lowest = Infinity;
      for (const b of run.boxes) {
        for (let y = Math.max(0, Math.floor(b.y)); y < Math.min(img.height, Math.ceil(b.y + b.height)); y += 3) {
          for (let x = Math.max(0, Math.floor(b.x)); x < Math.min(img.width, Math.ceil(b.x + b.width)); x += 3) {
            const i = (y * img.width + x) * 4;
            const [r, g, bl] = [pixels[i], pixels[i + 1], pixels[i + 2]];
            const c = run.color;
            // A translucent text colour is seen blended over what is under it.
            const t = luminance(c.r * c.a + r * (1 - c.a), c.g * c.a + g * (1 - c.a), c.b * c.a + bl * (1 - c.a));
            const u = luminance(r, g, bl);
            lowest = Math.min(lowest, (Math.max(t, u) + 0.05) / (Math.min(t, u) + 0.05));
          }
        }
      }
      return { text: run.text, large: run.large, lowest: Math.round(lowest * 100) / 100 };
    });
  }, { data: png.toString("base64"), runs });
}

for (const theme of ["light", "dark"]) {
  test(`in the ${theme} theme, text over every built-in wallpaper keeps 4.5:1 (3:1 when large)`, async () => {
    const page = await browser.newPage();
    await page.setViewportSize({ width: 1080, height: 700 });
    await page.goto(host.url);
    await waitForShell(page);
    await page.evaluate((theme) => {
      window.__HM_STORE__.ops.reset();
      window.__HM_STORE__.ops.updateSettings({ theme, petEnabled: false, clockInRemind: false, clockOutRemind: false, waterRemindOn: false, standRemindOn: false });
    }, theme);
    const failures = [];
    for (const picture of PICTURES) {
      await page.evaluate((id) => window.__HM_STORE__.ops.updateSettings({ wallpaper: id }), picture);
      // The picture is drawn before anything is measured.
      await page.waitForFunction(async () => {
        const layer = document.querySelector('[data-testid="shell.wallpaper"]');
        const url = layer && getComputedStyle(layer).backgroundImage.match(/url\("(.+)"\)/)?.[1];
        if (!url) return false;
        const img = new Image();
        img.src = url;
        await img.decode();
        return true;
      });
      for (const section of SECTIONS) {
        await openSection(page, section);
        // Two frames: the view (a lazy one too, once loaded) is laid out and drawn.
        await page.evaluate(() => document.fonts.ready.then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))));
        const runs = await textOverWallpaper(page);
        for (const r of await lowestContrasts(page, runs)) {
          if (r.lowest < (r.large ? 3 : 4.5)) failures.push(`${picture} · ${section} · 「${r.text}」 ${r.lowest}:1`);
        }
      }
    }
    assert.deepEqual(failures, []);
    await page.close();
  });
}
