#!/usr/bin/env node
// The include rule of the host's folders (paths under host/):
//   core       the result type, command table, runner, event bus, configuration, file writer,
//              the Windows text helpers: includes core only;
//   platform   the interfaces and their back ends: includes platform and core;
//   storage, net, desktop (the domains): include core, platform and their own folder, never the
//              shell or another domain;
//   httpd      the hardened HTTP connection handling of both servers: includes core and itself;
//   shell      the composition root: includes everything.
// And the sync service beside the host (server/ at the top of the tree, headers by "server/…"):
//   server     includes core, httpd and itself, nothing of the desktop program.
// The rule runs one way (no two folders may reach each other), and the libraries follow it: a
// library that a folder's CMakeLists.txt defines links only the libraries of the folders it may
// include.
// Exits 1 and lists every include and every link that breaks the rule.

import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const ALLOWED = {
  core: ["core"],
  platform: ["platform", "core"],
  storage: ["core", "platform", "storage"],
  net: ["core", "platform", "net"],
  desktop: ["core", "platform", "desktop"],
  httpd: ["core", "httpd"],
  shell: ["core", "platform", "storage", "net", "desktop", "httpd", "shell"],
};

// Folders outside host/ with a rule of their own: folder (relative to host/) and allowed targets.
export const OUTSIDE = {
  server: { folder: "../server", allowed: ["core", "httpd", "server"] },
};

const INCLUDE_RE = /^\s*#\s*include\s*"([^"]+)"/gm;

function sourcesOf(dir) {
  let out = [];
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) out = out.concat(sourcesOf(p));
    else if (/\.(h|cc|cpp|hpp|in)$/.test(name)) out.push(p);
  }
  return out;
}

/** The includes of `files` whose target `breaks(target, include)` says break the rule. */
function violations(files, breaks, name, layer) {
  const problems = [];
  for (const file of files) {
    for (const m of readFileSync(file, "utf8").matchAll(INCLUDE_RE)) {
      // Includes without a folder are generated files or headers beside the includer.
      if (m[1].includes("/") && breaks(m[1].split("/")[0])) {
        problems.push(`${name(file)}: ${layer} may not include ${m[1]}`);
      }
    }
  }
  return problems;
}

function filesOf(dir) {
  try {
    return sourcesOf(dir);
  } catch {
    return [];
  }
}

/** Each cycle of a rule (layer → layers it may include), as "a → b → a"; none when it runs one way. */
export function cyclesOf(rule) {
  const cycles = [];
  const state = new Map(); // layer → "open" while on the path, "done" once left
  const visit = (layer, path) => {
    state.set(layer, "open");
    for (const next of rule[layer] ?? []) {
      if (next === layer || !(next in rule)) continue;
      if (state.get(next) === "open") cycles.push([...path.slice(path.indexOf(next)), next].join(" → "));
      else if (!state.has(next)) visit(next, [...path, next]);
    }
    state.set(layer, "done");
  };
  for (const layer of Object.keys(rule)) if (!state.has(layer)) visit(layer, [layer]);
  return cycles;
}

const CALL_RE = /\b(add_library|target_link_libraries)\s*\(([^)]*)\)/g;

function cmakeListsUnder(dir) {
  if (!existsSync(dir)) return [];
  let out = [];
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) out = out.concat(cmakeListsUnder(p));
    else if (name === "CMakeLists.txt") out.push(p);
  }
  return out;
}

/**
 * The links that break `rule`: `folders` maps each layer to its folder; a library belongs to the
 * layer whose CMakeLists.txt defines it, and may link the libraries of the layers it may include.
 * Names that are not the project's libraries (system libraries, variables) are not looked at.
 */
export function linkViolations(folders, rule, name) {
  const calls = [];
  const owner = new Map(); // library → layer
  for (const [layer, folder] of Object.entries(folders)) {
    for (const file of cmakeListsUnder(folder)) {
      const text = readFileSync(file, "utf8").replace(/#.*$/gm, "");
      for (const m of text.matchAll(CALL_RE)) {
        const [target, ...rest] = m[2].trim().split(/\s+/);
        if (m[1] === "add_library") owner.set(target, layer);
        else calls.push({ file, layer, target, linked: rest });
      }
    }
  }
  const problems = [];
  for (const { file, target, linked } of calls) {
    const from = owner.get(target);
    if (from === undefined) continue; // an executable, or a library of another folder
    for (const library of linked) {
      const to = owner.get(library);
      if (to !== undefined && to !== from && !rule[from].includes(to)) {
        problems.push(`${name(file)}: ${target} (${from}) may not link ${library} (${to})`);
      }
    }
  }
  return problems;
}

/** Returns the list of violations for the host folder `hostRoot` (and the folders beside it). */
export function checkHostLayers(hostRoot) {
  const problems = [];
  const rule = { ...ALLOWED, ...Object.fromEntries(Object.entries(OUTSIDE).map(([layer, { allowed }]) => [layer, allowed])) };
  for (const cycle of cyclesOf(rule)) problems.push(`the folder rule runs in a circle: ${cycle}`);
  for (const layer of Object.keys(ALLOWED)) {
    // Folders outside the rule (system-like paths) are not the host's business.
    const breaks = (target) => (target in ALLOWED || target in OUTSIDE) && !ALLOWED[layer].includes(target);
    problems.push(...violations(filesOf(join(hostRoot, layer)), breaks, (f) => `host/${relative(hostRoot, f)}`, layer));
  }
  for (const [layer, { folder, allowed }] of Object.entries(OUTSIDE)) {
    // Every project header here is named by its folder; any other folder breaks the rule.
    const breaks = (target) => !allowed.includes(target);
    problems.push(...violations(filesOf(join(hostRoot, folder)), breaks, (f) => relative(join(hostRoot, ".."), f), layer));
  }
  const folders = Object.fromEntries([
    ...Object.keys(ALLOWED).map((layer) => [layer, join(hostRoot, layer)]),
    ...Object.entries(OUTSIDE).map(([layer, { folder }]) => [layer, join(hostRoot, folder)]),
  ]);
  problems.push(...linkViolations(folders, rule, (f) => relative(join(hostRoot, ".."), f)));
  return problems;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const hostRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "host");
  const problems = checkHostLayers(hostRoot);
  for (const p of problems) console.error(p);
  if (problems.length) {
    console.error(`host layering: ${problems.length} include(s) or link(s) break the folder rule`);
    process.exit(1);
  }
  console.log("host layering: ok");
}
