// The back ends that speak D-Bus, against a bus of the test's own with services that stand in
// for GNOME's Mutter and screensaver, KWin and the GNOME Shell extension.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "dbus_session.h"
#include "platform/fake/fake_foreground_probe.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/desktop_notifier_dbus.h"
#include "platform/linux/embedded_scripts.h"
#include "platform/linux/foreground_probe_gnome.h"
#include "platform/linux/foreground_probe_kwin.h"
#include "platform/linux/idle_monitor_dbus.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeService;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TempFolder {
 public:
  TempFolder()
      : path_(fs::temp_directory_path() /
              ("hm-dbus-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

constexpr const char* kMutterXml = R"(<node><interface name="org.gnome.Mutter.IdleMonitor">
  <method name="GetIdletime"><arg type="t" direction="out"/></method></interface></node>)";
constexpr const char* kGnomeSaverXml = R"(<node><interface name="org.gnome.ScreenSaver">
  <method name="GetActive"><arg type="b" direction="out"/></method></interface></node>)";
constexpr const char* kFreedesktopSaverXml = R"(<node>
  <interface name="org.freedesktop.ScreenSaver">
  <method name="GetActive"><arg type="b" direction="out"/></method></interface></node>)";

TEST(DbusIdleMonitors, MutterTellsTheIdleTimeAndEitherScreensaverTheLock) {
  testing::DbusSession session;
  auto bus = std::make_shared<dbus::BusHandle>(session.address());
  PairedIdleMonitor monitor(std::make_unique<MutterIdleMonitor>(bus),
                            std::make_unique<ScreenSaverIdleMonitor>(bus));
  EXPECT_EQ(monitor.backend(), "mutter+screensaver");
  // Nobody answers yet.
  EXPECT_EQ(monitor.read(), IdleReading{});

  std::atomic<std::uint64_t> idle_ms{125'000};
  std::atomic<bool> gnome_locked{false};
  FakeService mutter(session.address(), "org.gnome.Mutter.IdleMonitor",
                     "/org/gnome/Mutter/IdleMonitor/Core", kMutterXml,
                     [&](const std::string&, GVariant*) {
                       return g_variant_new("(t)", static_cast<guint64>(idle_ms.load()));
                     });
  FakeService gnome_saver(
      session.address(), "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", kGnomeSaverXml,
      [&](const std::string&, GVariant*) { return g_variant_new("(b)", gnome_locked.load()); });
  EXPECT_EQ(monitor.read(), (IdleReading{125'000ms, false}));
  gnome_locked = true;
  idle_ms = 200;
  EXPECT_EQ(monitor.read(), (IdleReading{200ms, true}));

  // A desktop with the freedesktop screensaver: that one answers from now on.
  FakeService freedesktop_saver(
      session.address(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
      kFreedesktopSaverXml,
      [&](const std::string&, GVariant*) { return g_variant_new("(b)", FALSE); });
  ScreenSaverIdleMonitor saver(bus);
  EXPECT_EQ(saver.read(), (IdleReading{std::nullopt, false}));
}

constexpr const char* kNotificationsXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
    <arg type="u" direction="out"/></method></interface></node>)";

// Stands in for the desktop's notification service: records each Notify and answers an id, or
// refuses while `refuse` is set.
struct FakeNotifications {
  FakeNotifications(const std::string& address, bool markup)
      : service(address, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                kNotificationsXml,
                [this, markup](const std::string& method, GVariant* parameters) -> GVariant* {
                  if (method == "GetCapabilities") {
                    const gchar* with[] = {"body", "body-markup", nullptr};
                    const gchar* without[] = {"body", nullptr};
                    return g_variant_new("(^as)", markup ? with : without);
                  }
                  if (refuse) return nullptr;
                  std::lock_guard lock(mutex);
                  const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
                  guint32 replaces = 0;
                  gint32 timeout = 0;
                  GVariant* hints = nullptr;
                  g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon,
                                &summary, &body, nullptr, &hints, &timeout);
                  const gchar* entry = "";
                  g_variant_lookup(hints, "desktop-entry", "&s", &entry);
                  shown.push_back(std::string(app) + "|" + icon + "|" + summary + "|" + body + "|" +
                                  entry + "|" + std::to_string(timeout));
                  g_variant_unref(hints);
                  return g_variant_new("(u)", 7u);
                }) {}

  std::vector<std::string> seen() {
    std::lock_guard lock(mutex);
    return shown;
  }

  std::atomic<bool> refuse{false};
  std::mutex mutex;
  std::vector<std::string> shown;
  FakeService service;  // last: answers only once the fields above exist
};

TEST(DbusDesktopNotifier, AsksTheNotificationServiceAndSaysWhetherItTookIt) {
  testing::DbusSession session;
  auto bus = std::make_shared<dbus::BusHandle>(session.address());
  DbusDesktopNotifier notifier(bus);
  if (!bus->get()->activatable("org.freedesktop.Notifications")) {
    EXPECT_FALSE(notifier.notify("任务到点了", "b")) << "no service, none to start";
  }
  {
    FakeNotifications markup(session.address(), true);
    EXPECT_TRUE(notifier.notify("任务到点了", "「<b>周报</b>」& 17:00 截止"));
    EXPECT_FALSE(notifier.notify(" ", "a blank title is not sent"));
    markup.refuse = true;
    EXPECT_FALSE(notifier.notify("任务到点了", "refused"));
    // The body is text the user typed: a service that reads markup gets it escaped.
    EXPECT_EQ(markup.seen(),
              std::vector<std::string>{
                  "禾苗桌面助手|cn.hemiao.hmdesktop|任务到点了|"
                  "「&lt;b&gt;周报&lt;/b&gt;」&amp; 17:00 截止|cn.hemiao.hmdesktop|-1"});
  }
  FakeNotifications plain(session.address(), false);
  EXPECT_TRUE(notifier.notify("专注结束", "<休息一下> & 喝口水"));
  EXPECT_EQ(plain.seen(), std::vector<std::string>{"禾苗桌面助手|cn.hemiao.hmdesktop|专注结束|"
                                                   "<休息一下> & 喝口水|cn.hemiao.hmdesktop|-1"});
}

constexpr const char* kScriptingXml = R"(<node><interface name="org.kde.kwin.Scripting">
  <method name="loadScript"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="i" direction="out"/></method>
  <method name="unloadScript"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
  <method name="start"/></interface></node>)";

// Stands in for KWin: loads the script (keeps its text) and starts it; its own connection then
// makes the calls the script would make.
struct FakeKWin {
  explicit FakeKWin(const std::string& address)
      : service(address, "org.kde.KWin", "/Scripting", kScriptingXml,
                [this](const std::string& method, GVariant* parameters) -> GVariant* {
                  std::lock_guard lock(mutex);
                  calls.push_back(method);
                  if (method == "loadScript") {
                    const gchar* path = nullptr;
                    const gchar* plugin = nullptr;
                    g_variant_get(parameters, "(&s&s)", &path, &plugin);
                    script_path = path;
                    script = read_file(path);
                    plugin_name = plugin;
                    return g_variant_new("(i)", 7);
                  }
                  if (method == "unloadScript") return g_variant_new("(b)", TRUE);
                  return g_variant_new("()");
                }) {}

  // What the script's callDBus sends, from KWin's connection (or another's).
  bool report(dbus::Bus& from, const char* app_id, const char* resource_class, const char* caption,
              const char* pid) {
    const std::string marker = "const HM_SERVICE = \"";
    const auto at = script.find(marker) + marker.size();
    const std::string service = script.substr(at, script.find('"', at) - at);
    return from
        .call(service.c_str(), "/cn/hemiao/hmdesktop/KWinReport", "cn.hemiao.hmdesktop.KWinReport1",
              "Activated", g_variant_new("(ssss)", app_id, resource_class, caption, pid), "()")
        .has_value();
  }

  std::mutex mutex;
  std::vector<std::string> calls;
  std::string script_path;
  std::string script;
  std::string plugin_name;
  FakeService service;
};

TEST(KWinForegroundProbe, LoadsItsScriptAndBelievesOnlyKWinsReports) {
  testing::DbusSession session;
  TempFolder folder;
  auto programs = std::make_shared<AppIdPrograms>(AppIdRoots{});
  // Without KWin there is no probe.
  EXPECT_EQ(KWinForegroundProbe::start(programs, folder.path(), session.address()), nullptr);

  FakeKWin kwin(session.address());
  auto probe = KWinForegroundProbe::start(programs, folder.path(), session.address());
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->status(), (ProbeStatus{"kwin-script", true, false}));
  {
    std::lock_guard lock(kwin.mutex);
    EXPECT_EQ(kwin.calls, (std::vector<std::string>{"unloadScript", "loadScript", "start"}));
    EXPECT_EQ(kwin.plugin_name, KWinForegroundProbe::kPluginName);
    EXPECT_EQ(kwin.script.find("@HM_SERVICE@"), std::string::npos);
    EXPECT_NE(kwin.script.find("workspace.clientActivated"), std::string::npos);
  }
  EXPECT_FALSE(probe->sample().has_window);  // nothing reported yet

  // A window with its process: named by /proc, as on X11.
  const std::string pid = std::to_string(getpid());
  ASSERT_TRUE(
      kwin.report(kwin.service.bus(), "org.kde.kate", "kate", "笔记.txt — Kate", pid.c_str()));
  ForegroundSample sample = probe->sample();
  EXPECT_TRUE(sample.has_window);
  EXPECT_EQ(sample.pid, static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(sample.title, "笔记.txt — Kate");
  EXPECT_EQ(sample.image_path, fs::read_symlink("/proc/self/exe").string());

  // Another connection cannot pose as KWin.
  auto stranger = dbus::Bus::open_session(session.address());
  ASSERT_NE(stranger, nullptr);
  EXPECT_FALSE(kwin.report(*stranger, "evil", "evil", "假窗口", "0"));
  EXPECT_EQ(probe->sample().title, "笔记.txt — Kate");

  // No window active.
  ASSERT_TRUE(kwin.report(kwin.service.bus(), "", "", "", "0"));
  EXPECT_FALSE(probe->sample().has_window);

  const std::string script_path = kwin.script_path;
  EXPECT_TRUE(fs::exists(script_path));
  probe.reset();
  EXPECT_FALSE(fs::exists(script_path));
  std::lock_guard lock(kwin.mutex);
  EXPECT_EQ(kwin.calls.back(), "unloadScript");
}

constexpr const char* kExtensionXml = R"(<node>
  <interface name="cn.hemiao.hmdesktop.Foreground1">
  <method name="GetActive"><arg type="b" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="u" direction="out"/></method>
  </interface></node>)";

TEST(GnomeShellForegroundProbe, AsksTheExtensionAndMeanwhileSeesXWaylandOnly) {
  testing::DbusSession session;
  TempFolder folder;
  auto bus = std::make_shared<dbus::BusHandle>(session.address());
  auto fallback = std::make_unique<fake::FakeForegroundProbe>();
  fallback->set({true, 77, "/usr/bin/xterm", "xterm"});
  fake::FakeProcessLauncher launcher;
  GnomeShellForegroundProbe probe(bus, std::make_shared<AppIdPrograms>(AppIdRoots{}),
                                  std::move(fallback), launcher, folder.path());

  // No extension: XWayland's window, and the offer of the extension.
  EXPECT_EQ(probe.sample().title, "xterm");
  EXPECT_EQ(probe.status(), (ProbeStatus{"gnome-shell-extension", false, true}));

  std::atomic<bool> focused{true};
  FakeService extension(session.address(), "cn.hemiao.hmdesktop.Foreground",
                        "/cn/hemiao/hmdesktop/Foreground", kExtensionXml,
                        [&](const std::string&, GVariant*) {
                          return focused ? g_variant_new("(bssu)", TRUE, "hm-notes", "周报",
                                                         static_cast<guint32>(getpid()))
                                         : g_variant_new("(bssu)", FALSE, "", "", 0u);
                        });
  ForegroundSample sample = probe.sample();
  EXPECT_TRUE(sample.has_window);
  EXPECT_EQ(sample.title, "周报");
  EXPECT_EQ(sample.pid, static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(sample.image_path, fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(probe.status(), (ProbeStatus{"gnome-shell-extension", true, false}));
  focused = false;
  EXPECT_FALSE(probe.sample().has_window);
}

TEST(GnomeShellForegroundProbe, InstallsTheExtensionForTheShellsVersion) {
  struct Case {
    const char* name;
    const char* version;
    bool enable_works;
    const char* marker;  // a line only that form of the extension has
  };
  const Case cases[] = {
      {"GNOME 46, enabled at once", "GNOME Shell 46.0\n", true, "export default class"},
      {"GNOME 43, enabled at the next login", "GNOME Shell 43.9\n", false, "function init()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    fake::FakeProcessLauncher launcher;
    launcher.respond = [&](const std::vector<std::string>& argv) -> std::optional<ProcessOutcome> {
      if (argv[0] == "gnome-shell") return ProcessOutcome{0, c.version};
      if (argv[0] == "gnome-extensions") return ProcessOutcome{c.enable_works ? 0 : 2, ""};
      if (argv[1] == "get") return ProcessOutcome{0, "['other@example.org']\n"};
      return ProcessOutcome{0, ""};
    };
    GnomeShellForegroundProbe probe(std::make_shared<dbus::BusHandle>("unix:path=/nonexistent"),
                                    std::make_shared<AppIdPrograms>(AppIdRoots{}), nullptr,
                                    launcher, folder.path());
    auto installed = probe.install_helper();
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(installed.value(), "扩展已装好，注销后重新登录就开始记录前台程序");
    const fs::path dir = folder.path() / GnomeShellForegroundProbe::kExtensionUuid;
    const std::string js = read_file(dir / "extension.js");
    EXPECT_NE(js.find(c.marker), std::string::npos);
    EXPECT_NE(js.find("class HmForeground"), std::string::npos);
    EXPECT_EQ(js.find("//@HM_BODY@"), std::string::npos);
    const auto metadata = nlohmann::json::parse(read_file(dir / "metadata.json"));
    EXPECT_EQ(metadata["uuid"], GnomeShellForegroundProbe::kExtensionUuid);
    const auto runs = launcher.runs();
    if (c.enable_works) {
      EXPECT_EQ(runs.back(), (std::vector<std::string>{"gnome-extensions", "enable",
                                                       GnomeShellForegroundProbe::kExtensionUuid}));
    } else {
      EXPECT_EQ(runs.back(), (std::vector<std::string>{
                                 "gsettings", "set", "org.gnome.shell", "enabled-extensions",
                                 "['other@example.org', 'hmdesktop-foreground@hemiao.cn']"}));
    }
  }

  // No GNOME Shell: nothing is written.
  TempFolder folder;
  fake::FakeProcessLauncher launcher;
  launcher.respond = [](const std::vector<std::string>&) { return std::nullopt; };
  GnomeShellForegroundProbe probe(std::make_shared<dbus::BusHandle>("unix:path=/nonexistent"),
                                  std::make_shared<AppIdPrograms>(AppIdRoots{}), nullptr, launcher,
                                  folder.path());
  auto refused = probe.install_helper();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "安装失败：找不到 GNOME Shell");
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
}  // namespace hm
