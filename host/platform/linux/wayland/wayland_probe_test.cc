// The Wayland back ends against headless compositors from Debian (sway, weston), started by
// each test, with client windows opened in them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/linux/session_choice.h"
#include "platform/linux/wayland/foreground_probe_wlr.h"
#include "wayland_session.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::WaylandSession;

constexpr std::uint32_t kOwnPid = 4242;

std::unique_ptr<WaylandSession> start_or_skip(WaylandSession::Compositor compositor,
                                              std::string* reason) {
  try {
    return std::make_unique<WaylandSession>(compositor);
  } catch (const testing::CompositorUnavailable& e) {
    *reason = e.what();
    return nullptr;
  }
}

#define START_OR_SKIP(var, compositor)                \
  std::string skip_reason;                            \
  auto var = start_or_skip(compositor, &skip_reason); \
  if (!var) GTEST_SKIP() << "skipped: " << skip_reason

// The node sway reports focused: its app id and title.
std::optional<std::pair<std::string, std::string>> sway_focused(const WaylandSession& session) {
  const auto tree = nlohmann::json::parse(session.swaymsg({"-t", "get_tree"}), nullptr, false);
  std::optional<std::pair<std::string, std::string>> found;
  std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& node) {
    if (node.value("focused", false) && node.contains("app_id") && node["app_id"].is_string()) {
      found = {node["app_id"].get<std::string>(), node.value("name", "")};
    }
    for (const char* key : {"nodes", "floating_nodes"}) {
      if (node.contains(key)) {
        for (const auto& child : node[key]) visit(child);
      }
    }
  };
  if (!tree.is_discarded()) visit(tree);
  return found;
}

class TempFolder {
 public:
  TempFolder()
      : path_(fs::temp_directory_path() /
              ("hm-wayland-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(path_);
    fs::create_directories(path_ / "applications");
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(WlrForegroundProbe, ReportsTheWindowSwayHasFocusedSampleForSample) {
  START_OR_SKIP(session, WaylandSession::Compositor::kSway);
  // The editor has a desktop entry naming the program; the terminal has none, and no process
  // is named like it, so its app id stands for the program.
  TempFolder folder;
  std::ofstream(folder.path() / "applications/org.hemiao.TestEditor.desktop")
      << "[Desktop Entry]\nType=Application\nName=Editor\nExec=env LANG=C " << HM_WAYLAND_WINDOW
      << " %F\n";
  AppIdRoots roots;
  roots.applications = {folder.path() / "applications"};
  auto programs = std::make_shared<AppIdPrograms>(roots);

  auto editor = session->open_window("org.hemiao.TestEditor", "周报.md - 编辑器");
  auto probe = WlrForegroundProbe::connect(programs, kOwnPid, session->socket());
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->status(), (ProbeStatus{"wlr-foreign-toplevel", true, false}));
  auto terminal = session->open_window("hm-term", "终端 — ~/项目");

  struct Expected {
    const char* app_id;
    const char* title;
    std::string image_path;
  };
  const Expected editor_front{"org.hemiao.TestEditor", "周报.md - 编辑器",
                              fs::weakly_canonical(HM_WAYLAND_WINDOW).string()};
  const Expected terminal_front{"hm-term", "终端 — ~/项目", "hm-term"};
  // The terminal took the focus as it opened; then the test moves it back and forth.
  const std::pair<const char*, const Expected*> steps[] = {
      {nullptr, &terminal_front},
      {"[app_id=\"org.hemiao.TestEditor\"] focus", &editor_front},
      {"[app_id=\"hm-term\"] focus", &terminal_front},
      {"[app_id=\"org.hemiao.TestEditor\"] focus", &editor_front},
      {"[app_id=\"hm-term\"] focus", &terminal_front},
  };
  for (const auto& [command, expected] : steps) {
    SCOPED_TRACE(command != nullptr ? command : "opened");
    if (command != nullptr) session->swaymsg({command});
    const ForegroundSample sample = probe->sample();
    const auto focused = sway_focused(*session);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->first, expected->app_id);
    EXPECT_TRUE(sample.has_window);
    EXPECT_TRUE(sample.named_by_app_id);
    EXPECT_EQ(sample.title, focused->second);
    EXPECT_EQ(sample.title, expected->title);
    EXPECT_EQ(sample.image_path, expected->image_path);
  }

  // A closed window is gone: sway gives the focus back to the editor.
  terminal.reset();
  ASSERT_TRUE(testing::wait_until(
      [&] { return sway_focused(*session) && sway_focused(*session)->first != "hm-term"; }, 10s));
  EXPECT_EQ(probe->sample().title, "周报.md - 编辑器");
}

TEST(SessionOffers, EachCompositorOffersWhatTheChoiceExpects) {
  struct Case {
    WaylandSession::Compositor compositor;
    const char* name;
    bool wlr;
    ProbeChoice probe;
  };
  const Case cases[] = {
      {WaylandSession::Compositor::kSway, "sway", true, ProbeChoice::kWlrForeignToplevel},
      // weston names no window in front to clients: only XWayland's could be seen.
      {WaylandSession::Compositor::kWeston, "weston", false, ProbeChoice::kXWaylandOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    auto session = start_or_skip(c.compositor, &reason);
    if (!session) {
      std::cout << "[  SKIPPED ] " << c.name << ": " << reason << "\n";
      continue;
    }
    ::setenv("WAYLAND_DISPLAY", session->socket().c_str(), 1);
    ::unsetenv("DISPLAY");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    const SessionOffers offers = SessionOffers::detect();
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_TRUE(offers.wayland);
    EXPECT_EQ(offers.wlr_foreign_toplevel, c.wlr);
    EXPECT_FALSE(offers.ext_idle_notify);  // neither of Debian 12's offers it
    EXPECT_FALSE(offers.x11_screensaver);
    EXPECT_EQ(choose_probe(offers), c.probe);
    EXPECT_EQ(choose_idle(offers), IdleChoice::kScreenSaverOnly);
  }
}

}  // namespace
}  // namespace hm
