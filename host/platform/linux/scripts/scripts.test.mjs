// The KWin script and the GNOME Shell extension's body, run in Node with the desktop's objects
// stood in for: what each tells the program.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

const here = new URL(".", import.meta.url);
const read = (name) => readFileSync(new URL(name, here), "utf8");

function signal() {
  const handlers = new Set();
  return {
    connect: (f) => handlers.add(f),
    disconnect: (f) => handlers.delete(f),
    emit: (...args) => [...handlers].forEach((f) => f(...args)),
    get count() {
      return handlers.size;
    },
  };
}

function kwinWindow(fields) {
  return { captionChanged: signal(), ...fields };
}

// Runs the KWin script in a KWin of version 5 (clients) or 6 (windows).
function runKWinScript(version, active) {
  const calls = [];
  const workspace = version === 6
    ? { windowActivated: signal(), activeWindow: active }
    : { clientActivated: signal(), activeClient: active };
  const text = read("kwin_foreground.js").replace("@HM_SERVICE@", ":1.42");
  new Function("workspace", "callDBus", text)(workspace, (...args) => calls.push(args));
  return { calls, workspace, activated: workspace.windowActivated || workspace.clientActivated };
}

const report = (...args) => [":1.42", "/cn/hemiao/hmdesktop/KWinReport", "cn.hemiao.hmdesktop.KWinReport1", "Activated", ...args];

for (const version of [5, 6]) {
  test(`KWin ${version}: reports the active window at start, on activation and on caption changes`, () => {
    const kate = kwinWindow({ desktopFileName: "org.kde.kate", resourceClass: "kate", caption: "笔记.txt — Kate", pid: 4321 });
    const { calls, activated } = runKWinScript(version, kate);
    assert.deepEqual(calls, [report("org.kde.kate", "kate", "笔记.txt — Kate", "4321")]);

    kate.caption = "周报.txt — Kate";
    kate.captionChanged.emit();
    assert.deepEqual(calls.at(-1), report("org.kde.kate", "kate", "周报.txt — Kate", "4321"));

    const konsole = kwinWindow({ desktopFileName: "", resourceClass: "konsole", caption: "~ : bash", pid: undefined });
    activated.emit(konsole);
    assert.deepEqual(calls.at(-1), report("", "konsole", "~ : bash", "0"));
    // The window left behind no longer reports its captions.
    assert.equal(kate.captionChanged.count, 0);
    assert.equal(konsole.captionChanged.count, 1);

    activated.emit(null);
    assert.deepEqual(calls.at(-1), report("", "", "", "0"));
  });
}

function loadBody() {
  const text = read("gnome_foreground_body.js");
  return new Function(`${text}; return { hmActiveWindow, HmForeground, HM_XML };`)();
}

function metaWindow({ gtk = null, wmClass = null, title = "", pid = -1 } = {}) {
  return { get_gtk_application_id: () => gtk, get_wm_class: () => wmClass, get_title: () => title, get_pid: () => pid };
}

test("GNOME extension: names the focused window's app as the shell's tracker does", () => {
  const { hmActiveWindow } = loadBody();
  const editor = metaWindow({ gtk: "org.gnome.TextEditor", title: "笔记", pid: 77 });
  const tracked = { get_window_app: () => ({ get_id: () => "org.gnome.TextEditor.desktop" }) };
  const untracked = { get_window_app: () => ({ get_id: () => "window:12" }) };
  const cases = [
    ["no window has the focus", null, tracked, [false, "", "", 0]],
    ["a tracked app", editor, tracked, [true, "org.gnome.TextEditor", "笔记", 77]],
    ["an app the tracker only knows by its window", metaWindow({ wmClass: "Wine", title: "微信", pid: 0 }), untracked, [true, "Wine", "微信", 0]],
  ];
  for (const [name, window, tracker, expected] of cases) {
    assert.deepEqual(hmActiveWindow({ focus_window: window }, tracker), expected, name);
  }
});

test("GNOME extension: exports GetActive under its bus name while enabled, and nothing after", () => {
  const { HmForeground, HM_XML } = loadBody();
  const log = [];
  let exported = null;
  const Gio = {
    DBus: { session: "session-bus" },
    BusNameOwnerFlags: { NONE: 0 },
    DBusExportedObject: {
      wrapJSObject: (xml, object) => {
        exported = object;
        return { export: (bus, path) => log.push(["export", bus, path]), unexport: () => log.push(["unexport"]) };
      },
    },
    bus_own_name_on_connection: (bus, name) => {
      log.push(["own", bus, name]);
      return 9;
    },
    bus_unown_name: (id) => log.push(["unown", id]),
  };
  assert.match(HM_XML, /<method name="GetActive">/);
  const display = { focus_window: metaWindow({ gtk: "hm-notes", title: "周报", pid: 5 }) };
  const foreground = new HmForeground(Gio, display, null);
  foreground.enable();
  assert.deepEqual(exported.GetActive(), [true, "hm-notes", "周报", 5]);
  foreground.disable();
  assert.deepEqual(log, [
    ["export", "session-bus", "/cn/hemiao/hmdesktop/Foreground"],
    ["own", "session-bus", "cn.hemiao.hmdesktop.Foreground"],
    ["unown", 9],
    ["unexport"],
  ]);
});
