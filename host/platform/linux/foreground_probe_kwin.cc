#include "platform/linux/foreground_probe_kwin.h"

#include <unistd.h>

#include <system_error>

#include "core/atomic_file.h"
#include "platform/linux/dbus_bus.h"
#include "platform/linux/embedded_scripts.h"

namespace hm {

namespace {

constexpr const char* kReportPath = "/cn/hemiao/hmdesktop/KWinReport";
constexpr const char* kReportXml = R"(<node>
  <interface name="cn.hemiao.hmdesktop.KWinReport1">
    <method name="Activated">
      <arg type="s" direction="in" name="app_id"/>
      <arg type="s" direction="in" name="resource_class"/>
      <arg type="s" direction="in" name="caption"/>
      <arg type="s" direction="in" name="pid"/>
    </method>
  </interface>
</node>)";

constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kScripting = "org.kde.kwin.Scripting";

std::string script_for(const std::string& service) {
  std::string text = scripts::kKWinForeground;
  const std::string marker = "@HM_SERVICE@";
  const auto at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), service);
  return text;
}

std::uint32_t pid_of(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return end != text && value <= 0xFFFFFFFFUL ? static_cast<std::uint32_t>(value) : 0;
}

}  // namespace

KWinForegroundProbe::KWinForegroundProbe(std::shared_ptr<AppIdPrograms> programs)
    : programs_(std::move(programs)) {}

std::unique_ptr<KWinForegroundProbe> KWinForegroundProbe::start(
    std::shared_ptr<AppIdPrograms> programs, const std::filesystem::path& script_folder,
    const std::string& bus_address) {
  auto bus = dbus::Bus::open_session(bus_address);
  if (!bus || !bus->has_owner(kKWin)) return nullptr;
  std::unique_ptr<KWinForegroundProbe> probe(new KWinForegroundProbe(std::move(programs)));
  probe->kwin_ = bus->owner_of(kKWin).value_or("");
  probe->bus_ = std::move(bus);

  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        const gchar* app_id = nullptr;
        const gchar* resource_class = nullptr;
        const gchar* caption = nullptr;
        const gchar* pid = nullptr;
        g_variant_get(parameters, "(&s&s&s&s)", &app_id, &resource_class, &caption, &pid);
        Report report{true, app_id, resource_class, caption, pid_of(pid)};
        auto* self = static_cast<KWinForegroundProbe*>(data);
        if (self->take_report(sender != nullptr ? sender : "", std::move(report))) {
          g_dbus_method_invocation_return_value(invocation, nullptr);
        } else {
          g_dbus_method_invocation_return_dbus_error(
              invocation, "org.freedesktop.DBus.Error.AccessDenied", "only KWin reports here");
        }
      },
      nullptr,
      nullptr,
      {}};
  KWinForegroundProbe* self = probe.get();
  probe->loop_ = std::make_unique<dbus::LoopThread>(
      [self] {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kReportXml, nullptr);
        self->registration_ =
            g_dbus_connection_register_object(self->bus_->connection(), kReportPath,
                                              node->interfaces[0], &vtable, self, nullptr, nullptr);
        g_dbus_node_info_unref(node);
      },
      [self] {
        if (self->registration_ != 0) {
          g_dbus_connection_unregister_object(self->bus_->connection(), self->registration_);
        }
      });
  if (probe->registration_ == 0) return nullptr;

  probe->script_ = script_folder / ("hmdesktop-kwin-" + std::to_string(getpid()) + ".js");
  if (!write_file_atomically(probe->script_, script_for(probe->bus_->unique_name()))) {
    return nullptr;
  }
  // A script of this name left by an earlier run of the program would keep the name taken.
  (void)probe->bus_->call(kKWin, "/Scripting", kScripting, "unloadScript",
                          g_variant_new("(s)", kPluginName), "(b)");
  auto loaded =
      probe->bus_->call(kKWin, "/Scripting", kScripting, "loadScript",
                        g_variant_new("(ss)", probe->script_.c_str(), kPluginName), "(i)");
  gint32 id = -1;
  if (loaded) g_variant_get(loaded->get(), "(i)", &id);
  if (id < 0) return nullptr;
  if (!probe->bus_->call(kKWin, "/Scripting", kScripting, "start", nullptr, nullptr)) {
    return nullptr;
  }
  return probe;
}

KWinForegroundProbe::~KWinForegroundProbe() {
  if (bus_ && !script_.empty()) {
    (void)bus_->call(kKWin, "/Scripting", kScripting, "unloadScript",
                     g_variant_new("(s)", kPluginName), "(b)");
  }
  loop_.reset();
  if (!script_.empty()) {
    std::error_code error;
    std::filesystem::remove(script_, error);
  }
}

bool KWinForegroundProbe::take_report(const std::string& sender, Report report) {
  std::string kwin;
  {
    std::lock_guard lock(mutex_);
    kwin = kwin_;
  }
  // KWin may have been restarted since: look its owner up again before refusing.
  if (sender != kwin) kwin = bus_->owner_of(kKWin).value_or("");
  std::lock_guard lock(mutex_);
  kwin_ = kwin;
  if (sender != kwin) return false;
  report_ = std::move(report);
  return true;
}

ForegroundSample KWinForegroundProbe::sample() {
  Report report;
  {
    std::lock_guard lock(mutex_);
    report = report_;
  }
  if (!report.known ||
      (report.app_id.empty() && report.resource_class.empty() && report.caption.empty())) {
    return {};
  }
  ForegroundSample sample;
  sample.has_window = true;
  sample.named_by_app_id = true;
  sample.title = report.caption;
  const std::string& app_id = report.app_id.empty() ? report.resource_class : report.app_id;
  if (app_id.empty() && report.pid == 0) return sample;
  AppProgram program = programs_->lookup(app_id, report.pid);
  sample.pid = report.pid != 0 ? report.pid : program.pid;
  if (!program.path.empty()) sample.image_path = std::move(program.path);
  return sample;
}

}  // namespace hm
