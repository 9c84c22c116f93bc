// The host's folder rule checker on small trees of its own.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { ALLOWED, checkHostLayers, cyclesOf, linkViolations } from "./check-host-layers.mjs";

const root = mkdtempSync(join(tmpdir(), "hm-layers-"));
after(() => rmSync(root, { recursive: true, force: true }));

/** A tree under a fresh folder: { "host/core/a.h": "…" }; returns the folder. */
function tree(files) {
  const dir = mkdtempSync(join(root, "t-"));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, path)), { recursive: true });
    writeFileSync(join(dir, path), text);
  }
  return dir;
}

test("a rule in which two folders reach each other is a circle; the host's rule has none", () => {
  assert.deepEqual(cyclesOf({ core: ["core", "platform"], platform: ["platform", "core"] }), ["core → platform → core"]);
  assert.deepEqual(cyclesOf({ a: ["b"], b: ["c"], c: ["a"], d: ["a"] }), ["a → b → c → a"]);
  assert.deepEqual(cyclesOf({ shell: ["net", "core"], net: ["core", "elsewhere"], core: ["core"] }), []);
  assert.deepEqual(cyclesOf(ALLOWED), []);
});

test("a library links only the libraries of the folders its folder may include", () => {
  const dir = tree({
    "core/CMakeLists.txt": [
      "add_library(hm_core STATIC a.cc)",
      "# target_link_libraries(hm_core PUBLIC hm_net) in a comment is not a link",
      "target_link_libraries(hm_core PUBLIC hm_platform Threads::Threads ${SOME_LIBS})",
    ].join("\n"),
    "platform/CMakeLists.txt": "add_library(hm_platform STATIC b.cc)\ntarget_link_libraries(hm_platform\n  PUBLIC hm_core PRIVATE X11::X11)\n",
    "platform/fake/CMakeLists.txt": "add_library(hm_platform_fake STATIC c.cc)\ntarget_link_libraries(hm_platform_fake PUBLIC hm_platform)\n",
    "net/CMakeLists.txt": "add_library(hm_net STATIC d.cc)\nadd_executable(tool e.cc)\ntarget_link_libraries(tool PRIVATE hm_net hm_core)\n",
  });
  const folders = { core: join(dir, "core"), platform: join(dir, "platform"), net: join(dir, "net") };
  const rule = { core: ["core"], platform: ["platform", "core"], net: ["net", "core", "platform"] };
  assert.deepEqual(linkViolations(folders, rule, (f) => f.slice(dir.length + 1)), ["core/CMakeLists.txt: hm_core (core) may not link hm_platform (platform)"]);
});

test("the whole check names both the include and the link that reach back from core", () => {
  const dir = tree({
    "host/core/config.h": '#include "platform/system_paths.h"\n#include "core/result.h"\n#include <string>\n',
    "host/core/CMakeLists.txt": "add_library(hm_core STATIC config.cc)\ntarget_link_libraries(hm_core PUBLIC hm_platform)\n",
    "host/platform/system_paths.h": '#include "core/result.h"\n',
    "host/platform/CMakeLists.txt": "add_library(hm_platform STATIC x.cc)\ntarget_link_libraries(hm_platform PUBLIC hm_core)\n",
    "server/CMakeLists.txt": "add_library(hm_sync STATIC s.cc)\ntarget_link_libraries(hm_sync PUBLIC hm_core hm_platform)\n",
  });
  assert.deepEqual(checkHostLayers(join(dir, "host")), [
    "host/core/config.h: core may not include platform/system_paths.h",
    "host/core/CMakeLists.txt: hm_core (core) may not link hm_platform (platform)",
    "server/CMakeLists.txt: hm_sync (server) may not link hm_platform (platform)",
  ]);
});
