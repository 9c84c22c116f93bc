#!/usr/bin/env node
// Draws the pet zi (a white kitten with a two-leaf sprout and a bell on a green collar) in its
// four poses as SVG and rasterises each into a 264 × 264 PNG with a transparent background
// through Debian's Chromium: twice the largest size the pet is shown at (132 px in its window),
// so it stays sharp on a 2× screen while every window that shows it decodes a quarter of the
// pixels a 512 px picture would need. The PNGs are committed under assets/public/pet/; run this
// again after changing a drawing:  node tools/draw-pet.mjs

import { mkdirSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const OUT = resolve(here, "../assets/public/pet");
const require = createRequire(import.meta.url);

const SIZE = 264;
const INK = "#4a5443";
const LINE = "#c3cdb8";
const BLUSH = "#f3b3bd";

const defs = `
  <defs>
    <radialGradient id="fur" cx="42%" cy="34%" r="75%">
      <stop offset="0" stop-color="#ffffff"/>
      <stop offset="0.7" stop-color="#f8faf4"/>
      <stop offset="1" stop-color="#e8eee0"/>
    </radialGradient>
    <radialGradient id="belly" cx="50%" cy="40%" r="60%">
      <stop offset="0" stop-color="#ffffff"/>
      <stop offset="1" stop-color="#f1f5ec"/>
    </radialGradient>
    <linearGradient id="leaf" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#a9d97c"/>
      <stop offset="1" stop-color="#5f9c3f"/>
    </linearGradient>
    <linearGradient id="collar" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#7dbb56"/>
      <stop offset="1" stop-color="#56913a"/>
    </linearGradient>
    <radialGradient id="bell" cx="38%" cy="32%" r="70%">
      <stop offset="0" stop-color="#fff3c4"/>
      <stop offset="0.45" stop-color="#f0c95a"/>
      <stop offset="1" stop-color="#c6962f"/>
    </radialGradient>
    <radialGradient id="ear" cx="50%" cy="70%" r="70%">
      <stop offset="0" stop-color="#f9c9d0"/>
      <stop offset="1" stop-color="#f6dfe2"/>
    </radialGradient>
    <radialGradient id="ground" cx="50%" cy="50%" r="50%">
      <stop offset="0" stop-color="#6f8f55" stop-opacity="0.22"/>
      <stop offset="1" stop-color="#6f8f55" stop-opacity="0"/>
    </radialGradient>
    <filter id="wash" x="-10%" y="-10%" width="120%" height="120%">
      <feTurbulence type="fractalNoise" baseFrequency="0.035" numOctaves="2" seed="7" result="noise"/>
      <feDisplacementMap in="SourceGraphic" in2="noise" scale="5"/>
    </filter>
    <filter id="soft"><feGaussianBlur stdDeviation="6"/></filter>
  </defs>`;

/** Ears, head outline, body, paws, tail, collar, bell and sprout: the same in every pose. */
function figure({ squash = 1, face, headTilt = 0, sproutLift = 0 }) {
  const bodyY = 372;
  return `
  <ellipse cx="256" cy="478" rx="150" ry="20" fill="url(#ground)"/>
  <g transform="translate(256 470) scale(1 ${squash}) translate(-256 -470)">
    <g filter="url(#wash)">
      <path d="M392 420c46 -6 66 -44 52 -82c-6 -16 -22 -20 -28 -6c-6 14 8 22 4 40c-4 20 -24 30 -46 30z"
            fill="url(#fur)" stroke="${LINE}" stroke-width="5" stroke-linejoin="round"/>
      <path d="M256 276c-92 0 -140 64 -140 130c0 44 28 70 64 70h152c36 0 64 -26 64 -70c0 -66 -48 -130 -140 -130z"
            fill="url(#fur)" stroke="${LINE}" stroke-width="5"/>
      <ellipse cx="256" cy="${bodyY + 40}" rx="70" ry="52" fill="url(#belly)"/>
      <ellipse cx="206" cy="466" rx="34" ry="20" fill="#ffffff" stroke="${LINE}" stroke-width="5"/>
      <ellipse cx="306" cy="466" rx="34" ry="20" fill="#ffffff" stroke="${LINE}" stroke-width="5"/>
      <path d="M196 460v10M214 460v10M296 460v10M314 460v10" stroke="${LINE}" stroke-width="4" stroke-linecap="round"/>
    </g>
    <g transform="rotate(${headTilt} 256 230)">
      <g filter="url(#wash)">
        <path d="M118 196l-6 -104c-1 -14 12 -20 22 -12l78 62z" fill="url(#fur)" stroke="${LINE}" stroke-width="5" stroke-linejoin="round"/>
        <path d="M394 196l6 -104c1 -14 -12 -20 -22 -12l-78 62z" fill="url(#fur)" stroke="${LINE}" stroke-width="5" stroke-linejoin="round"/>
        <path d="M136 174l-4 -64l52 42z" fill="url(#ear)"/>
        <path d="M376 174l4 -64l-52 42z" fill="url(#ear)"/>
        <ellipse cx="256" cy="232" rx="158" ry="128" fill="url(#fur)" stroke="${LINE}" stroke-width="5"/>
      </g>
      <g transform="translate(0 ${-sproutLift})">
        <path d="M256 108c-2 -18 0 -34 6 -48" stroke="#5f9c3f" stroke-width="8" fill="none" stroke-linecap="round"/>
        <path d="M259 70c-30 -34 -74 -30 -88 -8c28 22 64 26 88 8z" fill="url(#leaf)" stroke="#56913a" stroke-width="3" stroke-linejoin="round"/>
        <path d="M263 64c22 -40 68 -46 88 -26c-22 30 -60 40 -88 26z" fill="url(#leaf)" stroke="#56913a" stroke-width="3" stroke-linejoin="round"/>
        <path d="M252 68c-22 -10 -42 -10 -60 -4M268 60c18 -14 40 -20 62 -18" stroke="#e9f6da" stroke-width="3" fill="none" stroke-linecap="round" opacity="0.8"/>
      </g>
      <ellipse cx="150" cy="268" rx="30" ry="17" fill="${BLUSH}" opacity="0.55" filter="url(#soft)"/>
      <ellipse cx="362" cy="268" rx="30" ry="17" fill="${BLUSH}" opacity="0.55" filter="url(#soft)"/>
      <path d="M104 246l-52 -8M104 262l-50 10M408 246l52 -8M408 262l50 10" stroke="#b9c3ae" stroke-width="3.5" stroke-linecap="round"/>
      ${face}
    </g>
    <path d="M150 344c60 26 152 26 212 0l6 22c-66 30 -158 30 -224 0z" fill="url(#collar)" stroke="#4f8634" stroke-width="3" stroke-linejoin="round"/>
    <g>
      <circle cx="256" cy="384" r="26" fill="url(#bell)" stroke="#a67c26" stroke-width="3"/>
      <path d="M232 380h48" stroke="#a67c26" stroke-width="3"/>
      <circle cx="256" cy="394" r="5" fill="#7d5c1b"/>
      <path d="M256 399v9" stroke="#7d5c1b" stroke-width="3" stroke-linecap="round"/>
      <ellipse cx="247" cy="372" rx="7" ry="4" fill="#fffbe8" opacity="0.9"/>
    </g>
  </g>`;
}

const nose = `<path d="M248 262h16l-8 9z" fill="#eea3ae" stroke="#d98893" stroke-width="2" stroke-linejoin="round"/>`;
const catMouth = (open = false) =>
  open
    ? `<path d="M236 280c8 26 32 26 40 0z" fill="#e58d99" stroke="${INK}" stroke-width="4" stroke-linejoin="round"/>
       <path d="M244 290c6 6 18 6 24 0" fill="#f7c1c8"/>`
    : `<path d="M256 271c0 10 -8 16 -18 12M256 271c0 10 8 16 18 12" stroke="${INK}" stroke-width="4.5" fill="none" stroke-linecap="round"/>`;

const POSES = {
  idle: {
    face: `
      <ellipse cx="196" cy="236" rx="14" ry="19" fill="${INK}"/>
      <ellipse cx="316" cy="236" rx="14" ry="19" fill="${INK}"/>
      <circle cx="201" cy="229" r="5" fill="#fff"/><circle cx="321" cy="229" r="5" fill="#fff"/>
      ${nose}${catMouth()}`,
  },
  happy: {
    sproutLift: 6,
    headTilt: -3,
    face: `
      <path d="M176 240c10 -22 34 -22 44 0" stroke="${INK}" stroke-width="7" fill="none" stroke-linecap="round"/>
      <path d="M292 240c10 -22 34 -22 44 0" stroke="${INK}" stroke-width="7" fill="none" stroke-linecap="round"/>
      ${nose}
      <path d="M230 278c10 30 42 30 52 0z" fill="#e58d99" stroke="${INK}" stroke-width="4.5" stroke-linejoin="round"/>
      <path d="M242 292c8 8 20 8 28 0" fill="#f7c1c8"/>`,
  },
  sleepy: {
    squash: 0.96,
    headTilt: 6,
    face: `
      <path d="M176 238c10 14 34 14 44 0" stroke="${INK}" stroke-width="6.5" fill="none" stroke-linecap="round"/>
      <path d="M292 238c10 14 34 14 44 0" stroke="${INK}" stroke-width="6.5" fill="none" stroke-linecap="round"/>
      ${nose}
      <ellipse cx="256" cy="284" rx="7" ry="5" fill="#e58d99" stroke="${INK}" stroke-width="3"/>`,
  },
  wow: {
    sproutLift: 12,
    face: `
      <circle cx="194" cy="232" r="24" fill="${INK}"/>
      <circle cx="318" cy="232" r="24" fill="${INK}"/>
      <circle cx="203" cy="222" r="9" fill="#fff"/><circle cx="327" cy="222" r="9" fill="#fff"/>
      <circle cx="186" cy="242" r="4" fill="#fff"/><circle cx="310" cy="242" r="4" fill="#fff"/>
      ${nose}
      <ellipse cx="256" cy="294" rx="15" ry="19" fill="#e58d99" stroke="${INK}" stroke-width="4.5"/>`,
  },
};

export function petSvg(pose) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${SIZE}" height="${SIZE}" viewBox="0 0 512 512">${defs}${figure(POSES[pose])}</svg>`;
}

async function main() {
  const { chromium } = require("playwright-core");
  mkdirSync(OUT, { recursive: true });
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--headless", "--no-first-run", "--disable-gpu", ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
  });
  try {
    const page = await browser.newPage({ viewport: { width: SIZE, height: SIZE } });
    for (const pose of Object.keys(POSES)) {
      await page.setContent(`<html><body style="margin:0;background:transparent">${petSvg(pose)}</body></html>`);
      const png = await page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: SIZE, height: SIZE } });
      writeFileSync(join(OUT, `${pose}.png`), png);
      console.log(`pet/${pose}.png ${png.length} bytes`);
    }
  } finally {
    await browser.close();
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
