import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));

// The UI page carries the early theme script inline where it says <!-- early-theme -->, ahead of
// every other script. The splash is a static page without any script.
const earlyTheme = {
  name: "hm-early-theme",
  transformIndexHtml(html: string, ctx: { filename: string }) {
    const script = readFileSync(`${here}assets/theme-early.js`, "utf8").trim();
    if (!html.includes("<!-- early-theme -->")) {
      if (ctx.filename.endsWith("index.html")) throw new Error("index.html without <!-- early-theme -->");
      return html;
    }
    return html.replace("<!-- early-theme -->", `<script>\n${script}\n    </script>`);
  },
};

// The pages live in assets/; the build puts index.html and splash.html at the root of dist/,
// which the host embeds and serves at "/".
// The version comes from one place, the VERSION file at the top of the tree, as the host's does.
const version = readFileSync(`${here}../VERSION`, "utf8").trim();

export default defineConfig({
  define: { __HM_VERSION__: JSON.stringify(version) },
  root: `${here}assets`,
  base: "./",
  plugins: [earlyTheme, react()],
  publicDir: `${here}assets/public`,
  build: {
    outDir: `${here}dist`,
    emptyOutDir: true,
    rollupOptions: {
      input: {
        index: `${here}assets/index.html`,
        splash: `${here}assets/splash.html`,
      },
    },
  },
  server: { fs: { allow: [here] } },
  test: {
    root: here,
    include: ["{state,shell,components,companion,work,widgets,account,tools}/**/*.test.{ts,tsx}"],
    environment: "node",
    // HM_TEST_NOW moves each test's Date to that moment (make clock-tests).
    setupFiles: [`${here}tools/test-moment.mjs`],
  },
});
