#!/usr/bin/env node
// Draws the dashboard's desk scene, a watercolour of the user at the desk (a seedling on the
// desk, the window behind, the screen aglow), once for the light theme (morning) and once for
// the dark one (evening), as SVG, and rasterises each into a 900 × 606 PNG with a transparent
// background through Debian's Chromium. The PNGs are committed under assets/public/scene/; run
// this again after changing the drawing:  node tools/draw-scene.mjs

import { mkdirSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const OUT = resolve(here, "../assets/public/scene");
const require = createRequire(import.meta.url);

export const WIDTH = 600;
export const HEIGHT = 404;
// Drawn at one and a half times its shown size, sharp enough on a high-density screen for a soft picture.
const SCALE = 1.5;

const PALETTES = {
  light: {
    wash: "#dcebc9", wash2: "#f6ecd2", wall: "#eef4e4",
    sky1: "#cfe6f1", sky2: "#f4f1dc", sun: "#f6d98a", frame: "#c9b79a",
    desk: "#d7b88e", deskEdge: "#b8956a", leg: "#a98a62",
    chair: "#9db48c", chairDark: "#7f9a70",
    skin: "#f1cfb3", skinShade: "#e2b497", hair: "#5b4636", hairLight: "#7a604a",
    sweater: "#8fbd6e", sweaterShade: "#6f9f52", trousers: "#6f7f99", shoe: "#5a5048",
    monitor: "#56624f", screen: "#e3f4e8", screenLine: "#a9d2b7", keyboard: "#e9e2d3",
    pot: "#d99a78", potShade: "#bf7d5d", leaf: "#7cbf55", leafDark: "#5c9a3c",
    mug: "#f3efe6", mugBand: "#de94a0", steam: "#b9c7ad", books: ["#6ea6bf", "#cfa245", "#de94a0"],
    lamp: "#cfa245", hang: "#6fa84c", shadow: "#6f8f55", ink: "#4a5443",
  },
  dark: {
    wash: "#2d3f29", wash2: "#3a3a26", wall: "#273222",
    sky1: "#22344f", sky2: "#3d4d6a", sun: "#efe3b0", frame: "#6f6350",
    desk: "#8c7355", deskEdge: "#6e5940", leg: "#5f4c37",
    chair: "#5c7351", chairDark: "#4a5f41",
    skin: "#d9b59a", skinShade: "#c09a7f", hair: "#3a2d23", hairLight: "#54423a",
    sweater: "#6d9a52", sweaterShade: "#557e3f", trousers: "#4f5c73", shoe: "#3b342f",
    monitor: "#2f382b", screen: "#cdeede", screenLine: "#8cc4a6", keyboard: "#a79f8f",
    pot: "#b07a5e", potShade: "#8f5f47", leaf: "#74b14f", leafDark: "#568a39",
    mug: "#cfcabd", mugBand: "#c98d96", steam: "#7c8b70", books: ["#5b8ba1", "#b08a3c", "#b97c86"],
    lamp: "#dbb35c", hang: "#5f9442", shadow: "#0b0f09", ink: "#1e251b",
  },
};

function defs(p, dark) {
  return `
  <defs>
    <filter id="wc" x="-8%" y="-8%" width="116%" height="116%">
      <feTurbulence type="fractalNoise" baseFrequency="0.04" numOctaves="3" seed="11" result="n"/>
      <feDisplacementMap in="SourceGraphic" in2="n" scale="6" xChannelSelector="R" yChannelSelector="G" result="d"/>
      <feGaussianBlur in="d" stdDeviation="0.5"/>
    </filter>
    <filter id="wcEdge" x="-8%" y="-8%" width="116%" height="116%">
      <feTurbulence type="fractalNoise" baseFrequency="0.05" numOctaves="2" seed="4" result="n"/>
      <feDisplacementMap in="SourceGraphic" in2="n" scale="9" xChannelSelector="R" yChannelSelector="G" result="d"/>
      <feGaussianBlur in="d" stdDeviation="1.2"/>
    </filter>
    <filter id="blob" x="-20%" y="-20%" width="140%" height="140%">
      <feTurbulence type="fractalNoise" baseFrequency="0.012" numOctaves="3" seed="2" result="n"/>
      <feDisplacementMap in="SourceGraphic" in2="n" scale="38" xChannelSelector="R" yChannelSelector="G" result="d"/>
      <feGaussianBlur in="d" stdDeviation="3"/>
    </filter>
    <filter id="soft"><feGaussianBlur stdDeviation="8"/></filter>
    <radialGradient id="washG" cx="48%" cy="52%" r="58%">
      <stop offset="0" stop-color="${p.wash}" stop-opacity="0.95"/>
      <stop offset="0.65" stop-color="${p.wash}" stop-opacity="0.7"/>
      <stop offset="1" stop-color="${p.wash2}" stop-opacity="0.25"/>
    </radialGradient>
    <linearGradient id="skyG" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="${p.sky1}"/>
      <stop offset="1" stop-color="${p.sky2}"/>
    </linearGradient>
    <radialGradient id="screenG" cx="50%" cy="45%" r="70%">
      <stop offset="0" stop-color="#ffffff" stop-opacity="${dark ? 0.9 : 0.8}"/>
      <stop offset="1" stop-color="${p.screen}"/>
    </radialGradient>
    <radialGradient id="glowG" cx="50%" cy="50%" r="50%">
      <stop offset="0" stop-color="${p.screen}" stop-opacity="${dark ? 0.55 : 0.35}"/>
      <stop offset="1" stop-color="${p.screen}" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="deskG" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="${p.desk}"/>
      <stop offset="1" stop-color="${p.deskEdge}"/>
    </linearGradient>
    <linearGradient id="sweaterG" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="${p.sweater}"/>
      <stop offset="1" stop-color="${p.sweaterShade}"/>
    </linearGradient>
    <radialGradient id="floorG" cx="50%" cy="50%" r="50%">
      <stop offset="0" stop-color="${p.shadow}" stop-opacity="${dark ? 0.45 : 0.18}"/>
      <stop offset="1" stop-color="${p.shadow}" stop-opacity="0"/>
    </radialGradient>
  </defs>`;
}

/** The wash behind everything: a ragged-edged pool of colour that fades into the card. */
function backdrop(p, dark) {
  return `
  <g filter="url(#blob)">
    <path d="M70 70 C140 20 300 18 420 34 C520 46 580 110 570 200 C562 290 540 360 430 382 C320 400 180 396 96 360 C30 330 18 250 30 180 C38 130 40 96 70 70 Z" fill="url(#washG)"/>
  </g>
  <g filter="url(#wcEdge)" opacity="0.9">
    <path d="M96 64 h110 v118 h-110 z" fill="url(#skyG)"/>
    ${dark
      ? `<circle cx="176" cy="92" r="13" fill="${p.sun}" opacity="0.9"/><circle cx="182" cy="88" r="11" fill="${p.sky1}"/>
         <circle cx="120" cy="86" r="1.6" fill="#f4f1dc"/><circle cx="146" cy="112" r="1.2" fill="#f4f1dc"/><circle cx="112" cy="130" r="1.4" fill="#f4f1dc"/>`
      : `<circle cx="172" cy="96" r="16" fill="${p.sun}" opacity="0.85"/>
         <path d="M104 150 q20 -14 44 -4 q16 -10 34 2 q12 2 18 10 v24 h-96 z" fill="#d9ebc3" opacity="0.9"/>`}
    <path d="M96 64 h110 v118 h-110 z M151 64 v118 M96 123 h110" fill="none" stroke="${p.frame}" stroke-width="5"/>
    <path d="M88 186 h126" stroke="${p.frame}" stroke-width="7" stroke-linecap="round"/>
  </g>
  <g filter="url(#wc)" opacity="0.95">
    <path d="M500 28 v42" stroke="${p.ink}" stroke-width="1.5" opacity="0.5"/>
    <path d="M484 70 h32 l-5 22 h-22 z" fill="${p.pot}"/>
    <path d="M488 90 q-24 28 -14 62 M500 92 q2 34 -8 70 M510 90 q22 24 16 58" fill="none" stroke="${p.hang}" stroke-width="3" stroke-linecap="round"/>
    ${[[474, 118], [478, 140], [496, 128], [494, 154], [522, 120], [524, 142], [486, 104], [512, 104]]
      .map(([x, y], i) => `<ellipse cx="${x}" cy="${y}" rx="7" ry="3.6" transform="rotate(${i % 2 ? 35 : -35} ${x} ${y})" fill="${i % 3 ? p.leaf : p.leafDark}" opacity="0.9"/>`).join("")}
  </g>`;
}

function deskAndThings(p) {
  const [b1, b2, b3] = p.books;
  return `
  <ellipse cx="330" cy="386" rx="230" ry="14" fill="url(#floorG)"/>
  <g filter="url(#wc)">
    <path d="M176 286 l-6 96 M552 286 l6 96" stroke="${p.leg}" stroke-width="9" stroke-linecap="round"/>
    <path d="M150 268 h428 q8 0 8 8 v8 q0 6 -6 6 h-432 q-6 0 -6 -6 v-8 q0 -8 8 -8 z" fill="url(#deskG)"/>
    <!-- books -->
    <rect x="160" y="244" width="64" height="9" rx="2" fill="${b1}"/>
    <rect x="166" y="235" width="56" height="9" rx="2" fill="${b2}"/>
    <rect x="163" y="226" width="52" height="9" rx="2" fill="${b3}"/>
    <rect x="160" y="253" width="66" height="15" rx="2" fill="${b2}" opacity="0.8"/>
    <!-- the seedling -->
    <path d="M512 246 h30 l-4 22 h-22 z" fill="${p.pot}"/>
    <path d="M512 246 h30 v5 h-30 z" fill="${p.potShade}"/>
    <path d="M527 246 q-2 -18 2 -30" stroke="${p.leafDark}" stroke-width="2.6" fill="none" stroke-linecap="round"/>
    <path d="M528 222 q-22 -4 -26 -20 q20 -2 26 20 z" fill="${p.leaf}"/>
    <path d="M529 216 q16 -14 32 -8 q-10 16 -32 8 z" fill="${p.leafDark}"/>
    <!-- monitor -->
    <path d="M432 232 v28 M410 266 h46" stroke="${p.monitor}" stroke-width="8" stroke-linecap="round"/>
    <rect x="360" y="124" width="146" height="108" rx="10" fill="${p.monitor}"/>
    <rect x="369" y="132" width="128" height="90" rx="5" fill="url(#screenG)"/>
    <path d="M382 150 h58 M382 164 h84 M382 178 h44 M382 192 h70 M382 206 h30" stroke="${p.screenLine}" stroke-width="4" stroke-linecap="round"/>
    <!-- keyboard and mug -->
    <path d="M328 262 h70 l6 6 h-82 z" fill="${p.keyboard}"/>
    <path d="M546 244 h22 v18 q0 6 -6 6 h-10 q-6 0 -6 -6 z" fill="${p.mug}"/>
    <path d="M568 249 q9 0 9 7 q0 7 -9 7" fill="none" stroke="${p.mug}" stroke-width="3.5"/>
    <rect x="546" y="251" width="22" height="4" fill="${p.mugBand}"/>
  </g>
  <path d="M553 238 q-6 -9 0 -17 q6 -8 0 -16 M562 238 q-6 -9 0 -17" fill="none" stroke="${p.steam}" stroke-width="2" stroke-linecap="round" opacity="0.7"/>`;
}

function person(p) {
  return `
  <g filter="url(#wc)">
    <!-- chair -->
    <path d="M214 170 q-14 0 -16 16 l-8 104 q-1 10 9 10 h18 q8 0 8 -9 l6 -104 q2 -17 -17 -17 z" fill="${p.chair}"/>
    <path d="M200 300 h88 q8 0 8 8 v6 h-104 v-6 q0 -8 8 -8 z" fill="${p.chairDark}"/>
    <path d="M244 314 v52 M220 370 h48" stroke="${p.chairDark}" stroke-width="6" stroke-linecap="round"/>
    <!-- legs -->
    <path d="M236 296 q40 -10 80 -4 q14 2 16 16 l4 56" fill="none" stroke="${p.trousers}" stroke-width="26" stroke-linecap="round"/>
    <path d="M330 372 h24 q6 0 6 6 h-34 z" fill="${p.shoe}"/>
    <!-- body -->
    <path d="M238 196 q8 -20 36 -18 q24 2 28 24 l4 66 q1 18 -16 22 q-26 6 -46 -2 q-14 -6 -13 -22 z" fill="url(#sweaterG)"/>
    <!-- the arm to the keyboard -->
    <path d="M282 204 q26 26 30 52 q2 6 10 6 h20" fill="none" stroke="${p.sweaterShade}" stroke-width="17" stroke-linecap="round" stroke-linejoin="round"/>
    <ellipse cx="348" cy="260" rx="9" ry="6" fill="${p.skin}"/>
    <!-- neck and head -->
    <path d="M262 166 q4 12 -2 18 h20 q-6 -8 -2 -18 z" fill="${p.skinShade}"/>
    <ellipse cx="276" cy="142" rx="27" ry="29" fill="${p.skin}"/>
    <path d="M250 146 q-6 -34 22 -40 q30 -4 34 22 q-14 -8 -26 -2 q-10 8 -14 24 q-2 8 -6 14 q-8 -6 -10 -18 z" fill="${p.hair}"/>
    <circle cx="256" cy="110" r="12" fill="${p.hair}"/>
    <path d="M262 106 q6 -6 12 -2" stroke="${p.hairLight}" stroke-width="2" fill="none" stroke-linecap="round"/>
    <ellipse cx="300" cy="150" rx="3" ry="4.5" fill="${p.skinShade}"/>
    <path d="M296 134 q4 -2 7 0" stroke="${p.ink}" stroke-width="1.6" fill="none" stroke-linecap="round" opacity="0.7"/>
    <ellipse cx="294" cy="152" rx="5" ry="3" fill="#f3b3bd" opacity="0.55"/>
  </g>`;
}

export function sceneSvg(theme) {
  const p = PALETTES[theme];
  const dark = theme === "dark";
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${WIDTH * SCALE}" height="${HEIGHT * SCALE}" viewBox="0 0 ${WIDTH} ${HEIGHT}">${defs(p, dark)}
  ${backdrop(p, dark)}
  <ellipse cx="434" cy="180" rx="110" ry="84" fill="url(#glowG)"/>
  ${deskAndThings(p)}
  ${person(p)}
</svg>`;
}

async function main() {
  const { chromium } = require("playwright-core");
  mkdirSync(OUT, { recursive: true });
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--headless", "--no-first-run", "--disable-gpu", ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
  });
  try {
    const page = await browser.newPage({ viewport: { width: WIDTH * SCALE, height: HEIGHT * SCALE } });
    for (const theme of Object.keys(PALETTES)) {
      await page.setContent(`<html><body style="margin:0;background:transparent">${sceneSvg(theme)}</body></html>`);
      const png = await page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: WIDTH * SCALE, height: HEIGHT * SCALE } });
      writeFileSync(join(OUT, `desk-${theme}.png`), png);
      console.log(`scene/desk-${theme}.png ${png.length} bytes`);
    }
  } finally {
    await browser.close();
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
