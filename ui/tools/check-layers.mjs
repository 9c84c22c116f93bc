#!/usr/bin/env node
// The layering rule of the UI's folders:
//   state      imports nothing of the UI but itself, and no React;
//   components imports state and components;
//   work, companion, widgets, account import state, components and their own folder;
//   shell      composes everything.
// Exits 1 and lists every import that breaks the rule.

import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

export const ALLOWED = {
  state: ["state"],
  components: ["state", "components"],
  work: ["state", "components", "work"],
  companion: ["state", "components", "companion"],
  widgets: ["state", "components", "widgets"],
  account: ["state", "components", "account"],
  shell: ["state", "components", "work", "companion", "widgets", "account", "shell"],
};
const PACKAGES_BANNED = { state: [/^react($|\/)/, /^react-dom($|\/)/] };

const IMPORT_RE = /(?:^|[\s;])(?:import|export)\s[^'"]*?from\s*["']([^"']+)["']|(?:^|[\s;])import\s*["']([^"']+)["']|import\(\s*["']([^"']+)["']\s*\)/g;

function sourcesOf(dir) {
  let out = [];
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) out = out.concat(sourcesOf(p));
    else if (/\.(ts|tsx|js|mjs)$/.test(name)) out.push(p);
  }
  return out;
}

export function importsOf(text) {
  const found = [];
  for (const m of text.matchAll(IMPORT_RE)) found.push(m[1] ?? m[2] ?? m[3]);
  return found;
}

/** Returns the list of violations for the UI folder `uiRoot`. */
export function checkLayers(uiRoot) {
  const problems = [];
  for (const layer of Object.keys(ALLOWED)) {
    const dir = join(uiRoot, layer);
    let files = [];
    try {
      files = sourcesOf(dir);
    } catch {
      continue;
    }
    for (const file of files) {
      const isTest = /\.test\.(ts|tsx)$/.test(file);
      for (const spec of importsOf(readFileSync(file, "utf8"))) {
        if (spec.startsWith(".")) {
          const target = relative(uiRoot, resolve(dirname(file), spec)).split(sep)[0];
          if (!(target in ALLOWED)) {
            if (!isTest) problems.push(`${relative(uiRoot, file)}: imports ${spec}, outside the UI's layers`);
          } else if (!ALLOWED[layer].includes(target)) {
            problems.push(`${relative(uiRoot, file)}: ${layer} may not import ${target} (${spec})`);
          }
        } else if (!isTest) {
          for (const re of PACKAGES_BANNED[layer] ?? []) {
            if (re.test(spec)) problems.push(`${relative(uiRoot, file)}: ${layer} may not import ${spec}`);
          }
        }
      }
    }
  }
  return problems;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const uiRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..");
  const problems = checkLayers(uiRoot);
  for (const p of problems) console.error(p);
  if (problems.length) {
    console.error(`layering: ${problems.length} import(s) break the folder rule`);
    process.exit(1);
  }
  console.log("layering: ok");
}
