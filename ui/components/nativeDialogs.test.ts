// The desktop shows the web view's own dialogs under the title "JavaScript - hm://app/index.html",
// in English buttons: every question goes through the program's ConfirmDialog instead.

import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const ui = fileURLToPath(new URL("..", import.meta.url));
const FOLDERS = ["account", "companion", "components", "shell", "state", "widgets", "work"];
const NATIVE = /(?:\b(?:window|globalThis|self)\s*\.\s*|(?<![\w.$]))(?:confirm|alert|prompt)\s*\(/;

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

/** Code without its comments, so that a comment may name what it avoids. */
const code = (text: string) => text.replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:"'`])\/\/.*$/gm, "$1");

describe("native dialogs", () => {
  it("the rule finds the calls it is meant to find", () => {
    for (const call of ["window.confirm('x')", "alert('x')", "if (prompt(q)) {}", "globalThis.alert(1)"]) expect(NATIVE.test(call), call).toBe(true);
    for (const other of ["ask({ question })", "onConfirm()", "store.confirm(x)", "const confirmed = 1"]) expect(NATIVE.test(other), other).toBe(false);
  });

  it("no view asks through confirm, alert or prompt", () => {
    const found = FOLDERS.flatMap((f) => sources(join(ui, f)))
      .filter((file) => NATIVE.test(code(readFileSync(file, "utf8"))))
      .map((file) => relative(ui, file));
    expect(found).toEqual([]);
  });
});
