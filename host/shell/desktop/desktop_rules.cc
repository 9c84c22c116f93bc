#include "shell/desktop/desktop_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>

#include "shell/command_body.h"

namespace hm::desktop {
namespace {

std::string_view trim(std::string_view text) {
  auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower_scheme(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(uri.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

}  // namespace

std::vector<std::string> parse_open_windows(std::string_view value) {
  std::vector<std::string> names;
  while (true) {
    auto comma = value.find(',');
    auto piece = trim(value.substr(0, comma));
    if (piece == "pet" || piece == "card") names.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return names;
}

bool takes_over_link(const LinkClick& click) {
  if (click.button != 1 || click.meta_or_alt) return false;
  if (!click.new_window && !click.ctrl_or_shift) return false;
  static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  auto scheme = lower_scheme(click.uri);
  return std::find(kSchemes.begin(), kSchemes.end(), scheme) != kSchemes.end();
}

bool is_app_page(std::string_view uri) { return uri.starts_with("hm://app/"); }

CloseAction close_action(std::string_view label, bool quitting, bool tray_shown) {
  if (label == "splash" || quitting) return CloseAction::kClose;
  if (label == "main" && !tray_shown) return CloseAction::kMinimise;
  return CloseAction::kHide;
}

std::string event_script(std::string_view name, const Json& payload) {
  // ensure_ascii keeps U+2028/U+2029 and every other non-ASCII character escaped.
  auto encode = [](const Json& value) {
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
  };
  return "window.__hmEvent && window.__hmEvent(" + encode(Json(std::string(name))) + ", " +
         encode(payload) + ");";
}

Result<BridgeRequest> parse_bridge_message(Json message) {
  if (!message.is_object()) return Failure{"消息格式不对：应为对象"};
  auto kind = message.find("kind");
  auto name = message.find("name");
  if (kind == message.end() || !kind->is_string()) return Failure{"消息格式不对：缺少 kind"};
  if (name == message.end() || !name->is_string()) return Failure{"消息格式不对：缺少 name"};
  BridgeRequest request;
  if (*kind == "cmd") {
    request.kind = BridgeRequest::Kind::kCommand;
  } else if (*kind == "bridge") {
    request.kind = BridgeRequest::Kind::kBridge;
  } else {
    return Failure{"消息格式不对：未知的 kind " + kind->get<std::string>()};
  }
  request.name = name->get<std::string>();
  auto args = message.find("args");
  if (args != message.end() && !args->is_null()) {
    if (!args->is_object()) return Failure{"消息格式不对：args 应为对象"};
    request.args = std::move(*args);
  }
  return request;
}

Result<BridgeRequest> read_bridge_message(std::string_view text) {
  auto message = read_request_json(text, "消息格式不对：不是 JSON");
  if (!message) return Failure{message.error()};
  return parse_bridge_message(std::move(message).value());
}

Json answer_json(const Result<Json>& outcome) {
  if (outcome.ok()) return Json{{"ok", true}, {"value", outcome.value()}};
  return Json{{"ok", false}, {"error", outcome.error()}};
}

std::chrono::milliseconds remaining_splash_time(std::chrono::steady_clock::time_point startup,
                                                std::chrono::steady_clock::time_point now) {
  using std::chrono::milliseconds;
  auto elapsed = std::chrono::duration_cast<milliseconds>(now - startup);
  auto remaining = milliseconds(3200) - elapsed;
  return remaining.count() > 0 ? remaining : milliseconds(0);
}

SplashPanel splash_panel(double window_width, double window_height) {
  constexpr double kInset = 6;
  constexpr double kRadius = 26;
  constexpr double kAngle = 160 * std::numbers::pi / 180;  // CSS: 0° points up, 90° right
  SplashPanel panel;
  panel.x = kInset;
  panel.y = kInset;
  panel.width = std::max(0.0, window_width - 2 * kInset);
  panel.height = std::max(0.0, window_height - 2 * kInset);
  panel.radius = std::min({kRadius, panel.width / 2, panel.height / 2});
  // The gradient line passes through the centre in the angle's direction, just long enough
  // for its ends to meet the box's far corners.
  const double dx = std::sin(kAngle);
  const double dy = -std::cos(kAngle);
  const double half = (std::abs(panel.width * dx) + std::abs(panel.height * dy)) / 2;
  const double cx = panel.x + panel.width / 2;
  const double cy = panel.y + panel.height / 2;
  panel.from = {cx - dx * half, cy - dy * half};
  panel.to = {cx + dx * half, cy + dy * half};
  auto stop = [](double offset, int rgb) {
    return SplashPanel::Stop{offset, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                             (rgb & 0xff) / 255.0};
  };
  panel.stops = {stop(0, 0xf3faec), stop(0.55, 0xe6f4da), stop(1, 0xdcefe3)};
  return panel;
}

}  // namespace hm::desktop
