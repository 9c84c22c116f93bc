#!/usr/bin/env node
// The include rule of the host's folders (paths under host/):
//   core       the result type, command table, runner, event bus, configuration, file writer:
//              includes core and the platform interfaces only;
//   platform   the interfaces and their back ends: includes platform and core;
//   storage, net, desktop (the domains): include core, platform and their own folder, never the
//              shell or another domain;
//   httpd      the hardened HTTP connection handling of both servers: includes core, platform
//              (for the Windows error texts) and itself;
//   shell      the composition root: includes everything.
// And the sync service beside the host (server/ at the top of the tree, headers by "server/…"):
//   server     includes core, httpd and itself, nothing of the desktop program.
// Exits 1 and lists every include that breaks the rule.

import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const ALLOWED = {
  core: ["core", "platform"],
  platform: ["platform", "core"],
  storage: ["core", "platform", "storage"],
  net: ["core", "platform", "net"],
  desktop: ["core", "platform", "desktop"],
  httpd: ["core", "platform", "httpd"],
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

/** Returns the list of violations for the host folder `hostRoot` (and the folders beside it). */
export function checkHostLayers(hostRoot) {
  const problems = [];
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
  return problems;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const hostRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "host");
  const problems = checkHostLayers(hostRoot);
  for (const p of problems) console.error(p);
  if (problems.length) {
    console.error(`host layering: ${problems.length} include(s) break the folder rule`);
    process.exit(1);
  }
  console.log("host layering: ok");
}
