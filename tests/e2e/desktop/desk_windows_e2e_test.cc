// The pet and the card on a real desktop: dragged with the mouse through xdotool, and kept
// below the user's windows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_session.h"
#include "desktop_test.h"

namespace hm::testing {
namespace {

using namespace std::chrono_literals;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Window ids bottom first, as the window manager stacks them.
std::vector<unsigned long> stacking(const XSession& x) {
  std::string text = x.x({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
  std::vector<unsigned long> ids;
  for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
    ids.push_back(std::stoul(text.substr(at), nullptr, 16));
  }
  return ids;
}

std::ptrdiff_t stack_index(const XSession& x, const XWindow& w) {
  auto ids = stacking(x);
  auto it = std::find(ids.begin(), ids.end(), std::stoul(w.id));
  return it == ids.end() ? -1 : it - ids.begin();
}

struct DragCase {
  const char* name;
  const char* open;  // HM_OPEN_WINDOWS
  const char* title;
  int x, y;  // its default corner on the 1920 × 1080 screen
  int width, height;
  const char* layer;  // the _NET_WM_STATE it keeps while it moves
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class DragTest : public DesktopTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, FollowsTheMouseInItsLayerAndStopsOnRelease) {
  const auto& c = GetParam();
  DesktopHost host(x_, root_, test_page("{dragOnPress: true}"),
                   {std::string("HM_OPEN_WINDOWS=") + c.open});
  ASSERT_TRUE(wait_until([&] { return host.mapped(c.title); }, 10s));
  ASSERT_TRUE(host.wait_for_log(
      std::string("loaded ") + (c.open == std::string("pet") ? "pet" : "deskcard"), 10s));
  auto start = host.window(c.title);
  ASSERT_TRUE(start);
  ASSERT_EQ(std::make_pair(start->x, start->y), std::make_pair(c.x, c.y));
  x_.screenshot(std::string("desk-") + c.name + "-at-its-corner");

  const int grab_x = c.x + c.width / 2;
  const int grab_y = c.y + c.height / 2;
  x_.x({"xdotool", "mousemove", "--sync", std::to_string(grab_x), std::to_string(grab_y),
        "mousedown", "1"});
  ASSERT_TRUE(host.wait_for_log("answer drag_begin", 5s)) << host.debug_log();
  EXPECT_TRUE(host.log_has("ok=true value=true")) << host.debug_log();

  // Ten steps up and to the left, as a hand would move it.
  const int dx = -600;
  const int dy = -200;
  for (int step = 1; step <= 10; ++step) {
    x_.x({"xdotool", "mousemove", std::to_string(grab_x + dx * step / 10),
          std::to_string(grab_y + dy * step / 10)});
    std::this_thread::sleep_for(20ms);
    auto moving = host.window(c.title);
    ASSERT_TRUE(moving);
    EXPECT_NE(host.property(*moving, "_NET_WM_STATE").find(c.layer), std::string::npos)
        << "step " << step;
  }
  const int end_x = c.x + dx;
  const int end_y = c.y + dy;
  EXPECT_TRUE(wait_until(
      [&] {
        auto w = host.window(c.title);
        return w && w->x == end_x && w->y == end_y;
      },
      3s));

  // Released, and at once moved on: the window stays where it was let go.
  x_.x({"xdotool", "mouseup", "1", "mousemove", "200", "150"});
  std::this_thread::sleep_for(300ms);
  auto after = host.window(c.title);
  ASSERT_TRUE(after);
  EXPECT_EQ(std::make_pair(after->x, after->y), std::make_pair(end_x, end_y));
  const std::string label = c.open == std::string("pet") ? "pet" : "deskcard";
  const std::string recorded =
      "\"" + label + "\":{\"x\":" + std::to_string(end_x) + ",\"y\":" + std::to_string(end_y) + "}";
  EXPECT_TRUE(wait_until(
      [&] {
        return read_text(host.per_user_folder() / "windows.json").find(recorded) !=
               std::string::npos;
      },
      3s))
      << read_text(host.per_user_folder() / "windows.json");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragTest,
    ::testing::Values(DragCase{"Pet", "pet", kPet, 1660, 770, 220, 250, "_NET_WM_STATE_ABOVE"},
                      DragCase{"Card", "card", kCard, 1508, 200, 372, 560, "_NET_WM_STATE_BELOW"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopTest, TheCardStaysBelowANormalWindow) {
  DesktopHost host(x_, root_, test_page("{readyAfterMs: 0}"), {"HM_OPEN_WINDOWS=card"});
  ASSERT_TRUE(host.time_until_mapped(kMain, 10s));
  ASSERT_TRUE(wait_until([&] { return host.mapped(kCard); }, 5s));
  auto main = host.window(kMain);
  auto card = host.window(kCard);
  ASSERT_TRUE(main && card);
  // The handle is logged as a decimal number, as xdotool gives it.
  EXPECT_TRUE(host.wait_for_log("card hwnd=" + card->id + " placed", 5s)) << host.debug_log();

  // The user puts the main window over the card and then tries to raise the card.
  x_.x({"xdotool", "windowmove", "--sync", main->id, "560", "120"});
  x_.x({"xdotool", "windowactivate", "--sync", main->id});
  x_.x({"xdotool", "windowraise", card->id});
  EXPECT_TRUE(wait_until(
      [&] {
        const auto c = stack_index(x_, *card);
        const auto m = stack_index(x_, *main);
        return c >= 0 && m >= 0 && c < m;
      },
      3s));
  EXPECT_NE(host.property(*card, "_NET_WM_STATE").find("_NET_WM_STATE_BELOW"), std::string::npos);

  // Still below after the card keeper's fifth pass (about 5.6 s after start).
  std::this_thread::sleep_until(host.started() + 7s);
  EXPECT_LT(stack_index(x_, *card), stack_index(x_, *main));
  x_.screenshot("desk-card-below-a-normal-window");
}

}  // namespace
}  // namespace hm::testing
