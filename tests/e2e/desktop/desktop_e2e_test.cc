// The desktop program end to end: a fresh installation under Xvfb with openbox, its windows
// read with xdotool / xwininfo / xprop / wmctrl and its debug.log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "desktop_session.h"
#include "desktop_test.h"

namespace hm::testing {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

TEST_F(DesktopTest, CreatesTheFourWindowsHiddenAndMapsOnlyTheSplash) {
  DesktopHost host(x_, root_, test_page("{}"));
  // The splash maps first; the other windows and the tray follow its first frame.
  ASSERT_TRUE(wait_until(
      [&] {
        auto all = host.windows();
        return host.mapped(kSplash) && all.size() >= 5 && all.count(kTrayTooltip) > 0;
      },
      10s));
  auto windows = host.windows();
  struct Row {
    const char* title;
    int width, height;
    bool mapped;
    int depth;  // 32 for the transparent windows
  };
  const Row rows[] = {
      {kMain, 1320, 860, false, 24},
      {kSplash, 400, 320, true, 32},
      {kPet, 220, 250, false, 32},
      {kCard, 372, 560, false, 24},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    ASSERT_TRUE(windows.count(row.title));
    const auto& w = windows[row.title];
    EXPECT_EQ(w.width, row.width);
    EXPECT_EQ(w.height, row.height);
    EXPECT_EQ(w.mapped, row.mapped);
    EXPECT_EQ(w.depth, row.depth);
  }
  // Every window carries the program's icon, decoded from the picture the build rendered.
  std::string icon = x_.x({"xprop", "-id", windows[kMain].id, "_NET_WM_ICON"});
  EXPECT_NE(icon.find("Icon (128 x 128)"), std::string::npos) << icon.substr(0, 200);
  // The splash is centred on the 1920×1080 screen.
  EXPECT_EQ(windows[kSplash].x, 760);
  EXPECT_EQ(windows[kSplash].y, 380);
  // Without a StatusNotifier watcher the tray is a GtkStatusIcon.
  EXPECT_TRUE(windows.count(kTrayTooltip));
  // Main, pet and card load index.html at the same time and each gets its own label.
  for (const char* label : {"main", "pet", "deskcard"}) {
    EXPECT_TRUE(host.wait_for_log(std::string("[js] loaded ") + label + " ", 10s)) << label;
  }
}

// Main maps no earlier than `earliest_ms` after start, and within a margin after the later of
// the splash floor and the moment the page actually called app_ready (a loaded machine can
// delay the page); a page that never calls it relies on the six-second fail-safe.
struct HandOverCase {
  const char* name;
  const char* scenario;
  int earliest_ms;
  bool desk_windows_open;
};

void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }

class HandOverTest : public DesktopTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOverTest, MapsMainAfterTheSplashTime) {
  const auto& c = GetParam();
  DesktopHost host(x_, root_, test_page(c.scenario));
  auto mapped_after = host.time_until_mapped(kMain, 15s);
  ASSERT_TRUE(mapped_after);
  EXPECT_GE(mapped_after->count(), c.earliest_ms);
  if (c.desk_windows_open) {
    auto ready = host.logged_after_ms("[js] calling app_ready");
    ASSERT_TRUE(ready) << host.debug_log();
    EXPECT_LE(mapped_after->count(), std::max<std::int64_t>(3200, *ready) + 2500);
  } else {
    EXPECT_FALSE(host.log_has("calling app_ready"));
    EXPECT_LE(mapped_after->count(), 9000);
  }
  EXPECT_TRUE(wait_until([&] { return !host.mapped(kSplash); }, 2s));
  ASSERT_TRUE(host.running());
  auto main = host.window(kMain);
  ASSERT_TRUE(main);
  EXPECT_NE(host.property(*main, "WM_NORMAL_HINTS").find("minimum size: 1080 by 700"),
            std::string::npos);
  if (c.desk_windows_open) {
    // First start: no placement files, so both open at their default corners.
    ASSERT_TRUE(host.wait_for_log("card opened", 3s));
    EXPECT_TRUE(host.log_has("pet opened"));
    ASSERT_TRUE(wait_until([&] { return host.mapped(kPet) && host.mapped(kCard); }, 3s));
    auto pet = host.window(kPet);
    auto card = host.window(kCard);
    ASSERT_TRUE(pet && card);
    EXPECT_EQ(std::make_pair(pet->x, pet->y), std::make_pair(1660, 770));
    EXPECT_EQ(std::make_pair(card->x, card->y), std::make_pair(1508, 200));
    EXPECT_NE(host.property(*pet, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
    for (const auto& w : {*pet, *card}) {
      EXPECT_NE(host.property(w, "_NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos)
          << w.title;
    }
    EXPECT_EQ(host.property(*main, "_NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos);
    // The card never takes the focus; the pet may.
    EXPECT_NE(host.property(*card, "WM_HINTS").find("input focus: False"), std::string::npos);
    EXPECT_NE(host.property(*pet, "WM_HINTS").find("input focus: True"), std::string::npos);
    // The move of each window to its corner is recorded.
    EXPECT_TRUE(wait_until(
        [&] {
          std::ifstream in(host.per_user_folder() / "windows.json");
          std::string text((std::istreambuf_iterator<char>(in)), {});
          return text.find("1660") != std::string::npos && text.find("1508") != std::string::npos;
        },
        3s));
  } else {
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(host.mapped(kPet));
    EXPECT_FALSE(host.mapped(kCard));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandOverTest,
    ::testing::Values(HandOverCase{"ReadyAfterOneSecond", "{readyAfterMs: 1000}", 3200, true},
                      HandOverCase{"ReadyAfterFiveSeconds", "{readyAfterMs: 5000}", 5000, true},
                      HandOverCase{"NeverReady", "{}", 6000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopTest, CloseHidesWindowsUntilQuitAppEndsTheProcessWithCodeZero) {
  DesktopHost host(x_, root_, test_page("{readyAfterMs: 0, quitAfterMs: 8000}"));
  ASSERT_TRUE(host.time_until_mapped(kMain, 6s));
  ASSERT_TRUE(wait_until([&] { return host.mapped(kPet); }, 3s));
  for (const auto& title : {kMain, kPet}) {
    SCOPED_TRACE(title);
    close_window(host, title);
    EXPECT_TRUE(wait_until([&] { return !host.mapped(title); }, 3s));
    EXPECT_TRUE(host.window(title)) << "hidden, not destroyed";
  }
  EXPECT_TRUE(host.running());
  EXPECT_EQ(host.wait_for_exit(10s), 0);
}

// A page learns that its window was hidden or shown through the page visibility API, so views
// can stop drawing while their window is away and keep their timers.
TEST_F(DesktopTest, PagesSeeTheirWindowHiddenAndShownAgain) {
  DesktopHost host(x_, root_, test_page("{readyAfterMs: 0, readyAgainWhenHidden: true}"));
  for (const char* label : {"main", "pet", "deskcard"}) {
    EXPECT_TRUE(host.wait_for_log(std::string("[js] loaded ") + label, 10s)) << label;
  }
  EXPECT_TRUE(host.log_has("[js] loaded main stored=null visibility=hidden")) << host.debug_log();
  ASSERT_TRUE(host.time_until_mapped(kMain, 6s));
  ASSERT_TRUE(host.wait_for_log("[js] visibility visible main", 3s)) << host.debug_log();
  ASSERT_TRUE(wait_until([&] { return host.mapped(kPet); }, 3s));
  EXPECT_TRUE(host.wait_for_log("[js] visibility visible pet", 3s)) << host.debug_log();

  close_window(host, kPet);
  EXPECT_TRUE(host.wait_for_log("[js] visibility hidden pet", 3s)) << host.debug_log();
  close_window(host, kMain);
  EXPECT_TRUE(host.wait_for_log("[js] visibility hidden main", 3s)) << host.debug_log();
  std::smatch ticks;
  ASSERT_TRUE(host.wait_for_log("while hidden", 3s)) << host.debug_log();
  auto text = host.debug_log();
  ASSERT_TRUE(std::regex_search(text, ticks, std::regex(R"(ticks (\d+) while hidden)")));
  EXPECT_GE(std::stoi(ticks[1]), 8) << "a hidden window keeps its timers";
  // The page calls app_ready again, which shows main: its page is told so.
  EXPECT_TRUE(wait_until([&] { return host.mapped(kMain); }, 3s));
  EXPECT_TRUE(wait_until(
      [&] {
        auto log = host.debug_log();
        auto hidden = log.find("[js] visibility hidden main");
        return log.find("[js] visibility visible main", hidden) != std::string::npos;
      },
      3s))
      << host.debug_log();
}

// The splash's panel shows before its page has drawn: the host paints it under the view, in the
// page's colours, and leaves the window transparent around it.
TEST_F(DesktopTest, TheSplashShowsItsPanelBeforeItsPageDraws) {
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_ / "pages");
  // A splash page that draws nothing: whatever shows in the window is the host's.
  std::ofstream(root_ / "pages" / "splash.html")
      << "<!doctype html><html style='background:transparent'><body></body></html>";
  DesktopHost host(x_, root_, test_page("{}"), {}, /*fresh=*/false);
  ASSERT_TRUE(wait_until([&] { return host.mapped(kSplash); }, 10s));
  auto splash = host.window(kSplash);
  ASSERT_TRUE(splash);
  struct Point {
    const char* where;
    int x, y;
    std::uint32_t colour;  // 0 for transparent
  };
  // The middle of the 160° gradient lies just before its #e6f4da stop at 55 %.
  const Point points[] = {
      {"outside the panel", 2, 2, 0},
      {"the panel's centre", 200, 160, 0xffe7f5db},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.where);
    std::optional<std::uint32_t> value;
    auto near = [](std::uint32_t a, std::uint32_t b) {
      for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xff) -
                     static_cast<int>((b >> shift) & 0xff)) > 2)
          return false;
      }
      return true;
    };
    EXPECT_TRUE(wait_until(
        [&] {
          value = x_.pixel(splash->id, p.x, p.y);
          return value && (p.colour == 0 ? (*value >> 24) == 0 : near(*value, p.colour));
        },
        3s))
        << std::hex << value.value_or(0);
  }
}

// Closing the splash as soon as it shows (before or after the rest of the start is made) does
// not stop the start: main still comes after the splash time, and its page runs.
TEST_F(DesktopTest, ClosingTheSplashAtOnceDoesNotStopTheStart) {
  DesktopHost host(x_, root_, test_page("{readyAfterMs: 0}"));
  ASSERT_TRUE(wait_until([&] { return host.mapped(kSplash); }, 10s));
  close_window(host, kSplash);
  auto mapped_after = host.time_until_mapped(kMain, 15s);
  ASSERT_TRUE(mapped_after) << host.debug_log();
  EXPECT_GE(mapped_after->count(), 3200);
  EXPECT_TRUE(host.running());
  EXPECT_TRUE(host.wait_for_log("[js] loaded main ", 5s)) << host.debug_log();
}

// The pet is transparent around what its page draws, also after the picture moved.
TEST_F(DesktopTest, ThePetStaysTransparentAroundItsFigure) {
  DesktopHost host(x_, root_, test_page("{petDot: true}"), {"HM_OPEN_WINDOWS=pet"});
  ASSERT_TRUE(host.wait_for_log("[js] pet dot moved", 10s)) << host.debug_log();
  auto pet = host.window(kPet);
  ASSERT_TRUE(pet);
  struct Point {
    const char* where;
    int x, y;
    bool opaque;
  };
  const Point points[] = {
      {"corner", 2, 2, false},
      {"where the dot was", 35, 100, false},
      {"the dot", 175, 100, true},
      {"below the dot", 175, 200, false},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.where);
    // The move reaches the window within a few frames.
    std::optional<std::uint32_t> value;
    EXPECT_TRUE(wait_until(
        [&] {
          value = x_.pixel(pet->id, p.x, p.y);
          return value && ((*value >> 24) == 0xff) == p.opaque;
        },
        2s))
        << std::hex << value.value_or(0);
    if (p.opaque) {
      EXPECT_EQ(value.value_or(0), 0xffcc3333U) << std::hex << value.value_or(0);
    }
  }
}

struct OpenWindowsCase {
  const char* name;
  const char* value;
  bool shown;
};

void PrintTo(const OpenWindowsCase& c, std::ostream* out) { *out << c.name; }

class OpenWindowsTest : public DesktopTest,
                        public ::testing::WithParamInterface<OpenWindowsCase> {};

TEST_P(OpenWindowsTest, ShowsTheNamedWindowsDuringSetUp) {
  const auto& c = GetParam();
  DesktopHost host(x_, root_, test_page("{}"), {std::string("HM_OPEN_WINDOWS=") + c.value});
  ASSERT_TRUE(wait_until([&] { return host.mapped(kSplash); }, 10s));
  bool both = wait_until([&] { return host.mapped(kPet) && host.mapped(kCard); }, 2s);
  EXPECT_EQ(both, c.shown);
  EXPECT_TRUE(host.mapped(kSplash)) << "still during the splash";
  EXPECT_FALSE(host.mapped(kMain));
  if (!c.shown) {
    EXPECT_FALSE(host.mapped(kPet));
    EXPECT_FALSE(host.mapped(kCard));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenWindowsTest,
                         ::testing::Values(OpenWindowsCase{"PetAndCard", " pet , card ", true},
                                           OpenWindowsCase{"CapitalisedName", "Pet", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopTest, PagesReachTheCommandTableAndShareLocalStorage) {
  {
    DesktopHost host(x_, root_, test_page(R"({commands: [["hm_log", {msg: "hello"}],
                                             ["usage_list", {since: "soon"}],
                                             ["notify", {title: "任务到点了", body: "b"}],
                                             ["no_such_command", {}]],
                                  writeStorageAfterMs: 1500, quitAfterMs: 4000})"));
    ASSERT_TRUE(host.wait_for_log("answer no_such_command", 10s)) << host.debug_log();
    auto log = host.debug_log();
    EXPECT_NE(log.find("[js] hello"), std::string::npos);
    EXPECT_NE(log.find("answer hm_log ok=true value=null"), std::string::npos);
    std::smatch bad;
    ASSERT_TRUE(std::regex_search(log, bad, std::regex("answer usage_list ok=false [^\n]*")));
    EXPECT_NE(bad.str().find("since"), std::string::npos) << bad.str();
    EXPECT_NE(bad.str().find("usage_list"), std::string::npos) << bad.str();
    EXPECT_NE(log.find("answer no_such_command ok=false"), std::string::npos);
    // On the main loop, without a session bus to show it on: answered, false.
    EXPECT_NE(log.find("answer notify ok=true value=false"), std::string::npos);

    // The other windows see main's write as a storage event; main itself does not.
    EXPECT_TRUE(host.wait_for_log("storage hm.e2e written-by-main deskcard", 5s));
    EXPECT_TRUE(host.wait_for_log("storage hm.e2e written-by-main pet", 2s));
    EXPECT_FALSE(host.log_has("storage hm.e2e written-by-main main"));
    EXPECT_EQ(host.wait_for_exit(10s), 0);
  }
  // Local storage lives in the per-user folder and survives the restart.
  DesktopHost again(x_, root_, test_page("{}"), {}, /*fresh=*/false);
  EXPECT_TRUE(again.wait_for_log("loaded main stored=written-by-main", 10s)) << again.debug_log();
}

TEST_F(DesktopTest, LinksToOutsideAddressesOpenInTheDefaultProgram) {
  // A stand-in xdg-open records what it was asked to open.
  auto bin = std::filesystem::temp_directory_path() / (root_.filename().string() + "-bin");
  std::filesystem::create_directories(bin);
  auto opened = bin / "opened.txt";
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\necho \"$@\" >> '" << opened.string() << "'\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  DesktopHost host(x_, root_, test_page(R"({readyAfterMs: 0, link: "https://example.test/page"})"),
                   {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
  ASSERT_TRUE(host.time_until_mapped(kMain, 6s));
  std::this_thread::sleep_for(500ms);
  auto main = host.window(kMain);
  ASSERT_TRUE(main);
  x_.x({"xdotool", "mousemove", std::to_string(main->x + 100), std::to_string(main->y + 100),
        "click", "1"});
  EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(opened); }, 5s));
  std::ifstream in(opened);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "https://example.test/page");
  std::this_thread::sleep_for(500ms);
  // The page did not navigate: main loaded once.
  auto log = host.debug_log();
  EXPECT_EQ(log.find("loaded main"), log.rfind("loaded main"));
  std::filesystem::remove_all(bin);
}

// The tray through its exported menu: a private session bus with a stand-in watcher, and the
// menu items clicked over com.canonical.dbusmenu as a StatusNotifier host would.
TEST_F(DesktopTest, TrayMenuItemsRunTheirActions) {
  std::filesystem::create_directories(root_.string() + "-bus");
  StatusNotifierBus bus(HM_WATCHER, std::filesystem::path(root_.string() + "-bus") / "watcher.log");
  DesktopHost host(x_, root_, test_page("{}"), {"DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
  ASSERT_TRUE(wait_until([&] { return bus.registered_item().has_value(); }, 10s));
  std::string item = *bus.registered_item();
  const std::string item_path = "/org/ayatana/NotificationItem/hm_tray";
  auto property = [&](const char* name) {
    return bus.call({"--dest", item, "--object-path", item_path, "--method",
                     "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", name});
  };
  EXPECT_NE(property("Id").find("'hm-tray'"), std::string::npos);
  EXPECT_NE(property("Title").find(kTrayTooltip), std::string::npos);
  std::smatch menu_match;
  std::string menu_text = property("Menu");
  ASSERT_TRUE(std::regex_search(menu_text, menu_match, std::regex("objectpath '([^']+)'")))
      << menu_text;
  std::string menu = menu_match[1];

  std::string layout = bus.call({"--dest", item, "--object-path", menu, "--method",
                                 "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"});
  std::vector<std::pair<std::string, std::string>> items;  // id, label
  std::regex entry(R"(\((\d+), \{[^}]*'label': <'([^']*)'>)");
  for (auto it = std::sregex_iterator(layout.begin(), layout.end(), entry);
       it != std::sregex_iterator(); ++it) {
    items.emplace_back((*it)[1], (*it)[2]);
  }
  std::vector<std::string> labels;
  for (const auto& [id, label] : items) labels.push_back(label);
  ASSERT_EQ(labels, (std::vector<std::string>{"显示主界面", "打开桌面卡片", "叫出桌面桌宠",
                                              "退出禾苗助手"}))
      << layout;
  auto click = [&](int index) {
    bus.call({"--dest", item, "--object-path", menu, "--method", "com.canonical.dbusmenu.Event",
              "--", items[index].first, "clicked", "<int32 0>", "0"});
  };

  click(2);  // 叫出桌面桌宠
  EXPECT_TRUE(wait_until([&] { return host.mapped(kPet); }, 3s));
  EXPECT_TRUE(host.wait_for_log("pet shown (native)", 2s));

  ASSERT_TRUE(host.time_until_mapped(kMain, 10s));  // the fail-safe: this page is never ready
  close_window(host, kMain);
  ASSERT_TRUE(wait_until([&] { return !host.mapped(kMain); }, 3s));
  click(0);  // 显示主界面
  EXPECT_TRUE(wait_until([&] { return host.mapped(kMain); }, 3s));

  // A minimised main window is restored and given the focus.
  auto main = host.window(kMain);
  ASSERT_TRUE(main);
  x_.x({"xdotool", "windowminimize", main->id});
  ASSERT_TRUE(wait_until([&] { return !host.mapped(kMain); }, 3s));
  click(0);
  EXPECT_TRUE(wait_until([&] { return host.mapped(kMain); }, 3s));
  EXPECT_TRUE(wait_until(
      [&] {
        std::string active = x_.x({"xdotool", "getactivewindow"});
        return std::stoul("0" + active) == std::stoul(main->id);
      },
      3s));

  close_window(host, kMain);
  ASSERT_TRUE(wait_until([&] { return !host.mapped(kMain); }, 3s));
  click(1);  // 打开桌面卡片: main first, then the event to every window
  EXPECT_TRUE(wait_until([&] { return host.mapped(kMain); }, 3s));
  for (const char* label : {"main", "pet", "deskcard"}) {
    EXPECT_TRUE(host.wait_for_log(std::string("event open-desk-card ") + label, 3s)) << label;
  }

  click(3);  // 退出禾苗助手
  EXPECT_EQ(host.wait_for_exit(5s), 0);
  std::filesystem::remove_all(root_.string() + "-bus");
}

// Closing the main window hides it into the tray only where a tray host shows the icon; where
// none does (a bare window manager, GNOME without an indicator extension) nothing could bring a
// hidden window back, so it is minimised instead, and the page learns which it is.
struct TrayHostCase {
  const char* name;
  enum class Host { kNone, kStatusNotifier, kWatcherWithoutHost, kXEmbedTray } host;
  bool tray_shown;
};

void PrintTo(const TrayHostCase& c, std::ostream* out) { *out << c.name; }

class TrayHostTest : public DesktopTest, public ::testing::WithParamInterface<TrayHostCase> {};

TEST_P(TrayHostTest, ClosingMainHidesItIntoATrayOrMinimisesItWithoutOne) {
  const auto& c = GetParam();
  using Host = TrayHostCase::Host;
  // Short: the bus socket's path must fit a socket address.
  const std::filesystem::path aside =
      std::filesystem::temp_directory_path() / ("hm-tray-" + std::to_string(getpid()));
  std::filesystem::create_directories(aside);
  std::optional<StatusNotifierBus> bus;
  std::optional<Child> tray;
  std::vector<std::string> env;
  if (c.host == Host::kStatusNotifier || c.host == Host::kWatcherWithoutHost) {
    bus.emplace(HM_WATCHER, aside / "watcher.log", c.host == Host::kStatusNotifier);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus->address());
  }
  if (c.host == Host::kXEmbedTray) {
    auto tray_env = x_.env();
    tray_env.push_back("DBUS_SESSION_BUS_ADDRESS=");
    tray_env.push_back("NO_AT_BRIDGE=1");
    tray.emplace(std::vector<std::string>{HM_SYSTEM_TRAY, (aside / "tray.log").string()}, tray_env);
    ASSERT_TRUE(wait_until(
        [&] {
          std::ifstream in(aside / "tray.log");
          std::string line;
          return std::getline(in, line) && line == "ready";
        },
        10s));
  }
  DesktopHost host(x_, root_,
                   test_page("{readyAfterMs: 0, askAfterMs: 4000, ask: [\"tray_shown\"]}"), env);
  ASSERT_TRUE(host.time_until_mapped(kMain, 10s));
  if (c.host == Host::kXEmbedTray) {
    EXPECT_TRUE(wait_until(
        [&] {
          std::ifstream in(aside / "tray.log");
          return std::string((std::istreambuf_iterator<char>(in)), {}).find("docked") !=
                 std::string::npos;
        },
        5s))
        << "the status icon docked in the tray";
  }
  const std::string answer =
      std::string("bridge tray_shown value=") + (c.tray_shown ? "true" : "false");
  EXPECT_TRUE(host.wait_for_log(answer, 10s)) << host.debug_log();

  auto main = host.window(kMain);
  ASSERT_TRUE(main);
  close_window(host, kMain);
  ASSERT_TRUE(wait_until([&] { return !host.mapped(kMain); }, 3s));
  const std::string state = host.property(*main, "WM_STATE");
  if (c.tray_shown) {
    EXPECT_EQ(state.find("Iconic"), std::string::npos) << "hidden, not minimised: " << state;
  } else {
    EXPECT_NE(state.find("Iconic"), std::string::npos) << "minimised, not hidden: " << state;
    // The window manager's list of windows still has it, so the user can bring it back.
    EXPECT_NE(x_.x({"wmctrl", "-l"}).find(kMain), std::string::npos);
  }
  EXPECT_TRUE(host.running());
  std::filesystem::remove_all(aside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrayHostTest,
    ::testing::Values(TrayHostCase{"NoTrayAtAll", TrayHostCase::Host::kNone, false},
                      TrayHostCase{"StatusNotifierHost", TrayHostCase::Host::kStatusNotifier, true},
                      TrayHostCase{"WatcherWithoutAHost", TrayHostCase::Host::kWatcherWithoutHost,
                                   false},
                      TrayHostCase{"XEmbedSystemTray", TrayHostCase::Host::kXEmbedTray, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A second launch of the same installation hands over to the first: the first brings its main
// window back from the tray, the second ends at once and opens nothing.
TEST_F(DesktopTest, ASecondLaunchHandsOverToTheFirst) {
  DesktopHost host(x_, root_, test_page("{readyAfterMs: 0}"));
  ASSERT_TRUE(host.time_until_mapped(kMain, 10s));
  close_window(host, kMain);
  ASSERT_TRUE(wait_until([&] { return !host.mapped(kMain); }, 3s));

  auto [code, err] = host.launch_again({}, 10s);
  EXPECT_EQ(code, 0) << err;
  EXPECT_NE(err.find("已把它的主界面叫到前面"), std::string::npos) << err;
  EXPECT_TRUE(wait_until([&] { return host.mapped(kMain); }, 5s));
  EXPECT_TRUE(host.running());
  // The desktop knows one main window: the first copy's.
  const std::string mains = x_.x({"xdotool", "search", "--name", std::string("^") + kMain + "$"});
  EXPECT_EQ(std::count(mains.begin(), mains.end(), '\n'), 1) << mains;
}

// Serve mode does not start on a data folder the desktop program uses.
TEST_F(DesktopTest, ServeModeRefusesToStartBesideTheDesktopProgram) {
  DesktopHost host(x_, root_, test_page("{readyAfterMs: 0}"));
  ASSERT_TRUE(host.time_until_mapped(kMain, 10s));
  auto [code, err] = host.launch_again({"--serve", "--port", "0"}, 10s);
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("服务模式不能再同时开一份"), std::string::npos) << err;
  EXPECT_EQ(err.find("HM_URL"), std::string::npos);
  EXPECT_TRUE(host.running());
}

// Two installations (two data folders) run side by side on the same session bus, each with its
// own windows and its own tray item.
TEST_F(DesktopTest, TwoInstallationsRunSideBySide) {
  const std::filesystem::path bus_dir = root_.string() + "-bus";
  std::filesystem::create_directories(bus_dir);
  StatusNotifierBus bus(HM_WATCHER, bus_dir / "watcher.log");
  const std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
  DesktopHost first(x_, root_ / "first", test_page("{}"), env);
  ASSERT_TRUE(wait_until([&] { return first.mapped(kSplash); }, 10s));
  DesktopHost second(x_, root_ / "second", test_page("{}"), env);
  ASSERT_TRUE(wait_until([&] { return second.mapped(kSplash); }, 10s));
  // The other windows follow the splash's first frame.
  EXPECT_TRUE(wait_until([&] { return second.windows().count(kMain) > 0; }, 10s));
  auto items = [&] {
    std::ifstream in(bus_dir / "watcher.log");
    std::set<std::string> senders;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("registered ", 0) == 0)
        senders.insert(line.substr(11, line.find(' ', 11) - 11));
    }
    return senders.size();
  };
  EXPECT_TRUE(wait_until([&] { return items() == 2; }, 10s)) << items();
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(second.running());
  std::filesystem::remove_all(bus_dir);
}

}  // namespace
}  // namespace hm::testing
