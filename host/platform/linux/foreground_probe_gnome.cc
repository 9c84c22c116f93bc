#include "platform/linux/foreground_probe_gnome.h"

#include <nlohmann/json.hpp>
#include <regex>
#include <system_error>

#include "core/atomic_file.h"
#include "platform/linux/dbus_bus.h"
#include "platform/linux/embedded_scripts.h"

namespace hm {

namespace {

constexpr std::chrono::milliseconds kToolLimit{10'000};

std::string with_body(std::string frame) {
  const std::string marker = "//@HM_BODY@";
  const auto at = frame.find(marker);
  if (at != std::string::npos) frame.replace(at, marker.size(), scripts::kGnomeForegroundBody);
  return frame;
}

// The shell's enabled-extensions list with `uuid` added, as gsettings prints and reads it;
// nothing when `printed` is no list of texts.
std::optional<std::string> with_extension(const std::string& printed, const char* uuid) {
  GVariant* list =
      g_variant_parse(G_VARIANT_TYPE("as"), printed.c_str(), nullptr, nullptr, nullptr);
  if (list == nullptr) return std::nullopt;
  dbus::Variant owned(g_variant_ref_sink(list));
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  GVariantIter iter;
  g_variant_iter_init(&iter, owned.get());
  const gchar* item = nullptr;
  bool present = false;
  while (g_variant_iter_next(&iter, "&s", &item)) {
    present = present || std::string(item) == uuid;
    g_variant_builder_add(&builder, "s", item);
  }
  if (!present) g_variant_builder_add(&builder, "s", uuid);
  dbus::Variant result(g_variant_ref_sink(g_variant_builder_end(&builder)));
  gchar* text = g_variant_print(result.get(), FALSE);
  std::string out = text;
  g_free(text);
  return out;
}

}  // namespace

GnomeExtensionFiles gnome_extension_files(int major) {
  const bool module = major >= 45;
  nlohmann::ordered_json metadata = {
      {"uuid", GnomeShellForegroundProbe::kExtensionUuid},
      {"name", "禾苗桌面助手 · 前台窗口"},
      {"description",
       "把前台窗口的程序和标题告诉这台电脑上的禾苗桌面助手（会话总线名 "
       "cn.hemiao.hmdesktop.Foreground），时间轴在 Wayland "
       "下也能记录。只在被问到时回答，不存任何东西。"},
      {"shell-version", module ? nlohmann::ordered_json{"45", "46", "47", "48"}
                               : nlohmann::ordered_json{"40", "41", "42", "43", "44"}},
      {"url", ""},
  };
  return {with_body(module ? scripts::kGnomeForegroundEsm : scripts::kGnomeForegroundLegacy),
          metadata.dump(2) + "\n"};
}

int gnome_shell_major(const std::string& version_output) {
  static const std::regex pattern(R"(GNOME Shell (\d+))");
  std::smatch match;
  if (!std::regex_search(version_output, match, pattern)) return 0;
  return std::stoi(match[1].str());
}

GnomeShellForegroundProbe::GnomeShellForegroundProbe(std::shared_ptr<dbus::BusHandle> bus,
                                                     std::shared_ptr<AppIdPrograms> programs,
                                                     std::unique_ptr<ForegroundProbe> fallback,
                                                     ProcessLauncher& launcher,
                                                     std::filesystem::path extensions_folder)
    : bus_(std::move(bus)),
      programs_(std::move(programs)),
      fallback_(std::move(fallback)),
      launcher_(launcher),
      extensions_folder_(std::move(extensions_folder)) {}

GnomeShellForegroundProbe::~GnomeShellForegroundProbe() = default;

ForegroundSample GnomeShellForegroundProbe::sample() {
  auto bus = bus_->get();
  std::optional<dbus::Variant> reply;
  if (bus) {
    reply = bus->call("cn.hemiao.hmdesktop.Foreground", "/cn/hemiao/hmdesktop/Foreground",
                      "cn.hemiao.hmdesktop.Foreground1", "GetActive", nullptr, "(bssu)");
  }
  answered_.store(reply.has_value());
  if (!reply) return fallback_ ? fallback_->sample() : ForegroundSample{};

  gboolean has_window = FALSE;
  const gchar* app_id = nullptr;
  const gchar* title = nullptr;
  guint32 pid = 0;
  g_variant_get(reply->get(), "(b&s&su)", &has_window, &app_id, &title, &pid);
  if (!has_window) return {};
  ForegroundSample sample;
  sample.has_window = true;
  sample.named_by_app_id = true;
  sample.title = title;
  if (*app_id == '\0' && pid == 0) return sample;
  AppProgram program = programs_->lookup(app_id, pid);
  sample.pid = pid != 0 ? pid : program.pid;
  if (!program.path.empty()) sample.image_path = std::move(program.path);
  return sample;
}

ProbeStatus GnomeShellForegroundProbe::status() const {
  const bool sees = answered_.load();
  return {"gnome-shell-extension", sees, !sees};
}

Result<std::string> GnomeShellForegroundProbe::install_helper() {
  const auto version = launcher_.run({"gnome-shell", "--version"}, kToolLimit);
  const int major = version && version->exit_code == 0 ? gnome_shell_major(version->output) : 0;
  if (major == 0) return Failure{"安装失败：找不到 GNOME Shell"};
  const auto files = gnome_extension_files(major);
  const auto folder = extensions_folder_ / kExtensionUuid;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Failure{"安装失败：" + error.message()};
  for (const auto& [name, text] : {std::pair{"extension.js", &files.extension_js},
                                   std::pair{"metadata.json", &files.metadata_json}}) {
    auto written = write_file_atomically(folder / name, *text);
    if (!written) return Failure{"安装失败：" + written.error()};
  }
  const auto enabled = launcher_.run({"gnome-extensions", "enable", kExtensionUuid}, kToolLimit);
  if (!enabled || enabled->exit_code != 0) {
    // The shell finds a new extension only at the next login, and gnome-extensions refuses one
    // the shell does not know yet: put it on the list the shell reads then.
    const auto listed =
        launcher_.run({"gsettings", "get", "org.gnome.shell", "enabled-extensions"}, kToolLimit);
    const auto list = listed && listed->exit_code == 0
                          ? with_extension(listed->output, kExtensionUuid)
                          : std::nullopt;
    const auto set =
        list ? launcher_.run({"gsettings", "set", "org.gnome.shell", "enabled-extensions", *list},
                             kToolLimit)
             : std::nullopt;
    if (!set || set->exit_code != 0) return Failure{"安装失败：无法打开 GNOME 扩展"};
  }
  return std::string("扩展已装好，注销后重新登录就开始记录前台程序");
}

}  // namespace hm
