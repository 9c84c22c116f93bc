// A KWin script of 禾苗桌面助手: reports the active window to the program over the session bus
// (its desktop file name, resource class, caption and process id) whenever another window
// becomes active or the active one's caption changes. The program loads it into KWin for this
// session only, naming its own connection below, and unloads it when it quits.
const HM_SERVICE = "@HM_SERVICE@";
const HM_PATH = "/cn/hemiao/hmdesktop/KWinReport";
const HM_INTERFACE = "cn.hemiao.hmdesktop.KWinReport1";

function hmText(value) {
  return value === undefined || value === null ? "" : String(value);
}

function hmReport(window) {
  if (!window) {
    callDBus(HM_SERVICE, HM_PATH, HM_INTERFACE, "Activated", "", "", "", "0");
    return;
  }
  // Every argument as text: KWin hands script numbers to D-Bus as doubles.
  callDBus(HM_SERVICE, HM_PATH, HM_INTERFACE, "Activated", hmText(window.desktopFileName),
           hmText(window.resourceClass), hmText(window.caption), hmText(window.pid || 0));
}

let hmWatched = null;

function hmOnCaption() {
  hmReport(hmWatched);
}

function hmActivated(window) {
  if (hmWatched && hmWatched.captionChanged) hmWatched.captionChanged.disconnect(hmOnCaption);
  hmWatched = window || null;
  if (hmWatched && hmWatched.captionChanged) hmWatched.captionChanged.connect(hmOnCaption);
  hmReport(hmWatched);
}

// KWin 6 speaks of windows, KWin 5 of clients.
(workspace.windowActivated || workspace.clientActivated).connect(hmActivated);
hmActivated(workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient);
