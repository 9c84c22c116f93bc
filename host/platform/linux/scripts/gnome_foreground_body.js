// The GNOME Shell extension of 禾苗桌面助手. GNOME on Wayland tells no program which window is
// in front; this extension tells it to the processes of this user's session bus, under the name
// cn.hemiao.hmdesktop.Foreground (object /cn/hemiao/hmdesktop/Foreground, interface
// cn.hemiao.hmdesktop.Foreground1): one method, GetActive, answering whether a window has the
// focus, its app id, its title and its process id. Nothing else is exposed, nothing is stored,
// and nothing runs between two calls. Sandboxed (Flatpak) programs do not reach the name
// through their bus filter.
const HM_BUS_NAME = "cn.hemiao.hmdesktop.Foreground";
const HM_PATH = "/cn/hemiao/hmdesktop/Foreground";
const HM_XML = `<node>
  <interface name="cn.hemiao.hmdesktop.Foreground1">
    <method name="GetActive">
      <arg type="b" direction="out" name="has_window"/>
      <arg type="s" direction="out" name="app_id"/>
      <arg type="s" direction="out" name="title"/>
      <arg type="u" direction="out" name="pid"/>
    </method>
  </interface>
</node>`;

// [has_window, app_id, title, pid] of the focused window: the app id as the shell's window
// tracker names the app (its desktop file without ".desktop"), else the window's own.
function hmActiveWindow(display, tracker) {
  const window = display.focus_window;
  if (!window) return [false, "", "", 0];
  let appId = "";
  const app = tracker ? tracker.get_window_app(window) : null;
  const desktopId = app && app.get_id ? app.get_id() : null;
  if (desktopId && !desktopId.startsWith("window:")) appId = desktopId.replace(/\.desktop$/, "");
  if (!appId) appId = window.get_gtk_application_id() || window.get_wm_class() || "";
  const pid = window.get_pid();
  return [true, appId, window.get_title() || "", pid > 0 ? pid : 0];
}

class HmForeground {
  constructor(Gio, display, tracker) {
    this._Gio = Gio;
    this._display = display;
    this._tracker = tracker;
    this._exported = null;
    this._owner = 0;
  }

  enable() {
    const Gio = this._Gio;
    this._exported = Gio.DBusExportedObject.wrapJSObject(HM_XML, {
      GetActive: () => hmActiveWindow(this._display, this._tracker),
    });
    this._exported.export(Gio.DBus.session, HM_PATH);
    this._owner = Gio.bus_own_name_on_connection(Gio.DBus.session, HM_BUS_NAME,
                                                 Gio.BusNameOwnerFlags.NONE, null, null);
  }

  disable() {
    if (this._owner) this._Gio.bus_unown_name(this._owner);
    if (this._exported) this._exported.unexport();
    this._owner = 0;
    this._exported = null;
  }
}
