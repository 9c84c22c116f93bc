#include "desktop_session.h"

namespace hm::testing {

// Every window logs through hm_log what it sees: "loaded LABEL stored=VALUE visibility=STATE",
// "event NAME LABEL", "storage KEY VALUE LABEL", "visibility STATE LABEL", "answer NAME ok=…
// value=… error=…". The main window follows the scenario: readyAfterMs, quitAfterMs,
// writeStorageAfterMs, commands (a list of [name, args]), link (an address shown as a large
// target="_blank" link at the top left of the page), readyAgainWhenHidden (once main's page learns
// that main was hidden: count a 100 ms timer's ticks for a second, log "ticks N while hidden",
// then call app_ready again, which shows main). The pet window follows petDot (a transparent page
// with a 50 px red dot at (10, 75) that moves to (150, 75) 1.5 s after load).
// With dragOnPress the pet and the card start a drag when the mouse button goes down on them, as
// their views do, and log "answer drag_begin LABEL ok=… value=…". askAfterMs with ask (a list
// of bridge operations) makes main ask each of them at that time and log "bridge NAME value=…".
std::string test_page(const std::string& scenario) {
  return R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>test</title>
<style>html,body{margin:0;background:#e8f4dc;font:16px sans-serif}
#out{display:block;width:600px;height:200px;background:#9c6;font-size:40px}</style></head>
<body><div id="label"></div>
<script>
const SCENARIO = )html" +
         scenario + R"html(;
const hm = (kind, name, args) =>
  window.webkit.messageHandlers.hm.postMessage({ kind, name, args: args || {} });
const log = (msg) => hm("cmd", "hm_log", { msg });
let label = "?";
window.__hmEvent = (name, payload) => log("event " + name + " " + label);
window.addEventListener("storage", (e) => log("storage " + e.key + " " + e.newValue + " " + label));
document.addEventListener("visibilitychange", () => {
  log("visibility " + document.visibilityState + " " + label);
  if (label === "main" && document.visibilityState === "hidden" && SCENARIO.readyAgainWhenHidden) {
    // Timers keep their pace while the window is hidden: count a 100 ms one for a second.
    let ticks = 0;
    const id = setInterval(() => ++ticks, 100);
    setTimeout(() => {
      clearInterval(id);
      log("ticks " + ticks + " while hidden").then(() => hm("cmd", "app_ready"));
    }, 1050);
  }
});
const at = (ms, fn) => setTimeout(fn, Math.max(0, ms - performance.now()));
(async () => {
  label = (await hm("bridge", "window_label")).value;
  document.getElementById("label").textContent = label;
  await log("loaded " + label + " stored=" + localStorage.getItem("hm.e2e") +
            " visibility=" + document.visibilityState);
  if (SCENARIO.dragOnPress && label !== "main") {
    document.addEventListener("mousedown", async () => {
      const r = await hm("cmd", "drag_begin", { which: label === "pet" ? "pet" : "card" });
      await log("answer drag_begin " + label + " ok=" + r.ok + " value=" + r.value);
    });
  }
  if (label === "pet" && SCENARIO.petDot) {
    // A transparent page with a dot that moves once: nothing may stay where it was.
    document.documentElement.style.background = document.body.style.background = "transparent";
    const dot = document.createElement("div");
    dot.style.cssText = "position:absolute;left:10px;top:75px;width:50px;height:50px;" +
                        "border-radius:50%;background:#cc3333";
    document.body.append(dot);
    setTimeout(() => { dot.style.left = "150px"; log("pet dot moved"); }, 1500);
  }
  if (label !== "main") return;
  if (SCENARIO.link) {
    const a = document.createElement("a");
    a.id = "out"; a.href = SCENARIO.link; a.target = "_blank"; a.textContent = "out";
    document.body.prepend(a);
  }
  for (const [name, args] of SCENARIO.commands || []) {
    const r = await hm("cmd", name, args);
    await log("answer " + name + " ok=" + r.ok + " value=" + JSON.stringify(r.value) + " error=" + r.error);
  }
  if (SCENARIO.readyAfterMs != null) {
    at(SCENARIO.readyAfterMs, () => log("calling app_ready").then(() => hm("cmd", "app_ready")));
  }
  if (SCENARIO.writeStorageAfterMs != null)
    at(SCENARIO.writeStorageAfterMs, () => localStorage.setItem("hm.e2e", "written-by-main"));
  if (SCENARIO.quitAfterMs != null) at(SCENARIO.quitAfterMs, () => hm("cmd", "quit_app"));
  if (SCENARIO.askAfterMs != null) {
    at(SCENARIO.askAfterMs, async () => {
      for (const name of SCENARIO.ask || []) {
        const r = await hm("bridge", name);
        await log("bridge " + name + " value=" + JSON.stringify(r.value));
      }
    });
  }
})();
</script></body></html>
)html";
}

}  // namespace hm::testing
