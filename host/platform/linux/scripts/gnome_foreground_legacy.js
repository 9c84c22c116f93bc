// GNOME Shell 40 to 44: the extension system of imports.
const { Gio, Shell } = imports.gi;

//@HM_BODY@

class HmForegroundExtension {
  enable() {
    this._foreground = new HmForeground(Gio, global.display, Shell.WindowTracker.get_default());
    this._foreground.enable();
  }

  disable() {
    if (this._foreground) this._foreground.disable();
    this._foreground = null;
  }
}

function init() {
  return new HmForegroundExtension();
}
