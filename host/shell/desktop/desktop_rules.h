#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_table.h"
#include "core/config.h"

// The desktop shell's decisions, kept apart from GTK so tests can drive them directly.
namespace hm::desktop {

// The names of HM_OPEN_WINDOWS to show at start, in list order: each comma-separated piece is
// trimmed and kept only when it is exactly "pet" or "card".
std::vector<std::string> parse_open_windows(std::string_view value);

// A link activation as the web view reports it.
struct LinkClick {
  std::string_view uri;
  unsigned button = 1;      // 1 is the primary button
  bool new_window = false;  // the link targets another browsing context ("_blank")
  bool ctrl_or_shift = false;
  bool meta_or_alt = false;
};

// True when the click is taken over: the page does not navigate and the address goes to the
// default program. Only http, https, mailto and tel addresses qualify.
bool takes_over_link(const LinkClick& click);

// True for a page of this program (served by its own scheme, "hm://app/…"). Only such pages
// may send commands: a window that navigated to an outside page loses the bridge.
bool is_app_page(std::string_view uri);

enum class CloseAction { kHide, kMinimise, kClose };

// A close request hides the window unless it is the splash or quitting has begun. Without a tray
// to bring it back (no tray host on this desktop), the main window is minimised instead.
CloseAction close_action(std::string_view label, bool quitting, bool tray_shown = true);

// The script that hands one event to a page; name and payload are JSON-encoded, so no text of
// the payload can end the string or the call.
std::string event_script(std::string_view name, const Json& payload);

// One message from a page: {kind: "cmd" | "bridge", name, args}.
struct BridgeRequest {
  enum class Kind { kCommand, kBridge };
  Kind kind = Kind::kCommand;
  std::string name;
  Json args = Json::object();
};

// Its arguments are moved out of `message`, so a large text is not copied on its way to the
// command.
Result<BridgeRequest> parse_bridge_message(Json message);
// The same from the message's JSON text, read with the depth-bounded reader.
Result<BridgeRequest> read_bridge_message(std::string_view text);

// {"ok":true,"value":...} or {"ok":false,"error":"..."}.
Json answer_json(const Result<Json>& outcome);

// How long the splash must still show: 3200 ms minus the time since start-up, never below 0.
std::chrono::milliseconds remaining_splash_time(std::chrono::steady_clock::time_point startup,
                                                std::chrono::steady_clock::time_point now);

// The splash page's panel as the host paints it under the page until the page has drawn: a
// rectangle inset 6 px with 26 px corners, filled with the page's 160° gradient (#f3faec, #e6f4da
// at 55 %, #dcefe3), whose line runs through the centre as CSS lays it out.
struct SplashPanel {
  struct Point {
    double x = 0, y = 0;
  };
  struct Stop {
    double offset, red, green, blue;
  };
  double x = 0, y = 0, width = 0, height = 0, radius = 0;
  Point from, to;  // the gradient line
  std::array<Stop, 3> stops{};
};

SplashPanel splash_panel(double window_width, double window_height);

}  // namespace hm::desktop
