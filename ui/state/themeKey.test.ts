import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { createDefaultState } from "./document";
import { MIRROR_KEY, Persistence, THEME_KEY } from "./persistence";

const NOW = new Date(2026, 2, 5, 9, 0).getTime();
const earlyScript = readFileSync(fileURLToPath(new URL("../assets/theme-early.js", import.meta.url)), "utf8");

class MemoryStorage {
  map = new Map<string, string>();
  reads: string[] = [];
  getItem(k: string) { this.reads.push(k); return this.map.get(k) ?? null; }
  setItem(k: string, v: string) { this.map.set(k, v); }
}

const host = { present: false, stateLoad: async () => null, stateSave: async () => ({ ok: true as const }) };

describe("the theme's own key", () => {
  it("follows every write of the document, the mirror deferred or not", () => {
    for (const deferred of [false, true]) {
      const storage = new MemoryStorage();
      const later: (() => void)[] = [];
      const p = new Persistence({ host, storage, clock: () => NOW, deferMirror: deferred ? (w) => later.push(w) : undefined });
      const doc = createDefaultState(NOW);
      p.writeState(doc);
      expect(storage.map.get(THEME_KEY)).toBe("light");
      p.writeState({ ...doc, settings: { ...doc.settings, theme: "dark" } });
      // Before any deferred mirror write: the theme is already in step.
      expect(storage.map.get(THEME_KEY)).toBe("dark");
    }
  });
});

/** Runs the page's early theme script over `storage` and answers the theme it painted. */
function paintEarly(items: Record<string, string>): { theme: string | null; reads: string[] } {
  const storage = new MemoryStorage();
  for (const [k, v] of Object.entries(items)) storage.map.set(k, v);
  let theme: string | null = null;
  const documentElement = { setAttribute: (_n: string, v: string) => void (theme = v) };
  new Function("localStorage", "document", earlyScript)(storage, { documentElement });
  return { theme, reads: storage.reads };
}

describe("the early theme", () => {
  it.each([
    ["the theme key alone, never the mirror", { [THEME_KEY]: "dark", [MIRROR_KEY]: "{broken" }, "dark", [THEME_KEY]],
    ["a mirror of an older version without the key", { [MIRROR_KEY]: JSON.stringify({ settings: { theme: "dark" } }) }, "dark", [THEME_KEY, MIRROR_KEY]],
    ["nothing stored: the page stays light", {}, null, [THEME_KEY, MIRROR_KEY]],
    ["an unknown value in the key, then the mirror", { [THEME_KEY]: "blue", [MIRROR_KEY]: JSON.stringify({ settings: { theme: "light" } }) }, "light", [THEME_KEY, MIRROR_KEY]],
  ])("reads %s", (_name, items, theme, reads) => {
    expect(paintEarly(items)).toEqual({ theme, reads });
  });
});
