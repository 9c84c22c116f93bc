#include "shell/desktop/window_presence.h"

#include <cstdlib>
#include <functional>
#include <utility>

namespace hm::desktop {
namespace {

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy_task(gpointer data) { std::unique_ptr<Task> owned(static_cast<Task*>(data)); }

// The task on the main loop after `delay`; safe from any thread (the watch's news comes from its).
void later(std::chrono::milliseconds delay, Task task) {
  auto owned = std::make_unique<Task>(std::move(task));
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_task,
                     owned.release(), destroy_task);
}

PresenceOptions options_from_environment() {
  PresenceOptions options;
  if (const char* text = std::getenv("HM_AWAY_AFTER_MS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long long ms = std::strtoll(text, &end, 10);
    if (*end == '\0' && ms > 0) options.away_after = std::chrono::milliseconds(ms);
  }
  return options;
}

}  // namespace

WindowPresence::WindowPresence(IdleMonitor& idle, const Clock& clock, EventBus& events)
    : events_(events),
      presence_(idle, clock, later, options_from_environment(), [this](const PresenceState& state) {
        events_.broadcast("presence", presence_json(state));
      }) {}

void WindowPresence::follow(GtkWidget* window, GtkWidget* view, std::string label) {
  auto followed = std::make_unique<Followed>(Followed{this, window, std::move(label)});
  g_signal_connect(window, "notify::is-active", G_CALLBACK(&WindowPresence::on_active),
                   followed.get());
  // The view's own events, before WebKit handles them: WebKit stops most of them there.
  g_signal_connect(view, "event", G_CALLBACK(&WindowPresence::on_input), this);
  windows_.push_back(std::move(followed));
}

void WindowPresence::start() {
  presence_.start();
  focus_changed();
}

gboolean WindowPresence::on_input(GtkWidget*, GdkEvent* event, gpointer owner) {
  switch (event->type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
      static_cast<WindowPresence*>(owner)->presence_.input_seen();
      break;
    default:
      break;
  }
  return FALSE;
}

void WindowPresence::on_active(GObject*, GParamSpec*, gpointer followed) {
  static_cast<Followed*>(followed)->owner->focus_changed();
}

void WindowPresence::focus_changed() {
  std::optional<std::string> front;
  for (const auto& w : windows_) {
    if (gtk_window_is_active(GTK_WINDOW(w->window))) front = w->label;
  }
  presence_.set_front(std::move(front));
}

}  // namespace hm::desktop
