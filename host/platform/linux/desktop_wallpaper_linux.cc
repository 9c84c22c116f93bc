#include "platform/linux/desktop_wallpaper_linux.h"

#include <cctype>
#include <cstdio>
#include <utility>

namespace hm {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";
constexpr std::chrono::seconds kLimit{10};

// A GVariant text literal of an ASCII text without quotes or backslashes, as file_uri() gives.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace

std::string file_uri(const std::filesystem::path& absolute) {
  std::string uri = "file://";
  for (unsigned char c : absolute.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

LinuxDesktopWallpaper::LinuxDesktopWallpaper(ProcessLauncher& launcher, RootPainter paint_root)
    : launcher_(launcher), paint_root_(std::move(paint_root)) {}

std::optional<ProcessOutcome> LinuxDesktopWallpaper::gsettings(std::vector<std::string> args) {
  args.insert(args.begin(), "gsettings");
  return launcher_.run(args, kLimit);
}

bool LinuxDesktopWallpaper::has_gnome_settings() {
  std::call_once(checked_, [this] {
    auto answer = gsettings({"writable", kSchema, "picture-uri"});
    gnome_ = answer && answer->exit_code == 0;
  });
  return gnome_;
}

void LinuxDesktopWallpaper::store(const std::filesystem::path&) {
  if (!has_gnome_settings()) return;
  (void)gsettings({"set", kSchema, "picture-options", quoted("zoom")});
}

bool LinuxDesktopWallpaper::show(const std::filesystem::path& picture) {
  if (!has_gnome_settings()) return paint_root_ && paint_root_(picture);
  const std::string uri = quoted(file_uri(picture));
  (void)gsettings({"set", kSchema, "picture-uri", uri});
  // Older schemas have no dark variant; its outcome does not count.
  (void)gsettings({"set", kSchema, "picture-uri-dark", uri});
  auto now = gsettings({"get", kSchema, "picture-uri"});
  return now && now->exit_code == 0 && trimmed(now->output) == uri;
}

}  // namespace hm
