// GNOME Shell 45 and later: an ES module.
import Gio from "gi://Gio";
import Shell from "gi://Shell";
import { Extension } from "resource:///org/gnome/shell/extensions/extension.js";

//@HM_BODY@

export default class HmForegroundExtension extends Extension {
  enable() {
    this._foreground = new HmForeground(Gio, global.display, Shell.WindowTracker.get_default());
    this._foreground.enable();
  }

  disable() {
    this._foreground?.disable();
    this._foreground = null;
  }
}
