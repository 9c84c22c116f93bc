// A stand-in XEmbed system tray for the desktop tests: it takes the _NET_SYSTEM_TRAY_S0
// selection of the display, announces itself as the freedesktop.org system tray protocol asks,
// and embeds every icon that asks to dock (GtkSocket speaks XEmbed with it). It writes "ready"
// and then "docked WINDOW" per icon to the file named by argv[1].
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <cstdio>
#include <string>

namespace {

constexpr long kRequestDock = 0;

std::string g_log_path;
GtkWidget* g_box = nullptr;
Atom g_opcode = None;

void log_line(const std::string& line) {
  if (FILE* log = std::fopen(g_log_path.c_str(), "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

GdkFilterReturn on_event(GdkXEvent* native, GdkEvent*, gpointer) {
  auto* event = static_cast<XEvent*>(native);
  if (event->type != ClientMessage || event->xclient.message_type != g_opcode ||
      event->xclient.data.l[1] != kRequestDock) {
    return GDK_FILTER_CONTINUE;
  }
  const auto icon = static_cast<Window>(event->xclient.data.l[2]);
  GtkWidget* socket = gtk_socket_new();
  gtk_widget_set_size_request(socket, 24, 24);
  gtk_box_pack_start(GTK_BOX(g_box), socket, FALSE, FALSE, 0);
  gtk_widget_show(socket);
  gtk_socket_add_id(GTK_SOCKET(socket), icon);
  log_line("docked " + std::to_string(icon));
  return GDK_FILTER_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  g_log_path = argv[1];
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "hm test tray");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 30);
  g_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_container_add(GTK_CONTAINER(window), g_box);
  gtk_widget_show_all(window);

  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const Window owner = GDK_WINDOW_XID(gtk_widget_get_window(window));
  const Window root = DefaultRootWindow(display);
  const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
  g_opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  gdk_window_add_filter(nullptr, on_event, nullptr);
  XSetSelectionOwner(display, selection, owner, CurrentTime);
  if (XGetSelectionOwner(display, selection) != owner) return 1;

  XClientMessageEvent manager{};
  manager.type = ClientMessage;
  manager.window = root;
  manager.message_type = XInternAtom(display, "MANAGER", False);
  manager.format = 32;
  manager.data.l[0] = CurrentTime;
  manager.data.l[1] = static_cast<long>(selection);
  manager.data.l[2] = static_cast<long>(owner);
  XSendEvent(display, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&manager));
  XFlush(display);
  log_line("ready");
  gtk_main();
  return 0;
}
