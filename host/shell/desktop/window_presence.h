#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "core/event_bus.h"
#include "desktop/presence.h"

namespace hm::desktop {

// The desktop program's presence: the session's idle back end, the input our windows see and the
// window that has the focus, told to every page as the event "presence" ({present, front})
// whenever it changes, and asked for at a page's start with the bridge operation "presence".
// Main loop only; the windows it follows live as long as it does (the program's whole run).
class WindowPresence {
 public:
  // HM_AWAY_AFTER_MS in the environment shortens the away span (a developer and benchmark aid:
  // the same code path as the minute without input).
  WindowPresence(IdleMonitor& idle, const Clock& clock, EventBus& events);
  WindowPresence(const WindowPresence&) = delete;
  WindowPresence& operator=(const WindowPresence&) = delete;

  // Follows the focus of `window` and the input of `view` (its web view) under `label`.
  void follow(GtkWidget* window, GtkWidget* view, std::string label);
  void start();
  const PresenceState& state() const { return presence_.state(); }

 private:
  struct Followed {
    WindowPresence* owner;
    GtkWidget* window;
    std::string label;
  };
  static gboolean on_input(GtkWidget*, GdkEvent* event, gpointer owner);
  static void on_active(GObject*, GParamSpec*, gpointer followed);
  void focus_changed();

  EventBus& events_;
  Presence presence_;
  std::vector<std::unique_ptr<Followed>> windows_;
};

}  // namespace hm::desktop
