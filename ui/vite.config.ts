import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));

// The pages live in assets/; the build puts index.html and splash.html at the root of dist/,
// which the host embeds and serves at "/".
export default defineConfig({
  root: `${here}assets`,
  base: "./",
  plugins: [react()],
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
  },
});
