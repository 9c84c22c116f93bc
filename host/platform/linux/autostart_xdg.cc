#include "platform/linux/autostart_xdg.h"

#include <fstream>
#include <system_error>

namespace hm {

namespace {

// Desktop-entry Exec quoting: the argument goes in double quotes, where " ` $ and backslash take a
// backslash; the file's string escaping then doubles every backslash. "%" is written "%%".
std::string quote_exec_argument(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$') {
      out += "\\\\";  // written \\ in the file: an escaped backslash before the character
      out += c;
    } else if (c == '\\') {
      out += "\\\\\\\\";
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  out += "\"";
  return out;
}

}  // namespace

std::string autostart_entry_text(const std::filesystem::path& executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=禾苗桌面助手\n"
         "Exec=" +
         quote_exec_argument(executable.string()) +
         " --autostart\n"
         "X-GNOME-Autostart-enabled=true\n"
         "Terminal=false\n";
}

std::filesystem::path XdgAutostart::entry_path() const {
  auto base = paths_.roaming_app_data();
  if (!base) return {};
  return *base / "autostart" / (std::string(kAppId) + ".desktop");
}

bool XdgAutostart::is_enabled() const {
  auto path = entry_path();
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

Result<void> XdgAutostart::enable() {
  auto path = entry_path();
  auto executable = paths_.executable_path();
  if (path.empty() || !executable) return Failure{"找不到自启动目录"};
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return Failure{"创建自启动目录失败：" + ec.message()};
  auto temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << autostart_entry_text(*executable);
    out.close();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return Failure{"写入失败：无法写入 " + temp.string()};
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Failure{"写入失败：" + ec.message()};
  }
  return {};
}

Result<void> XdgAutostart::disable() {
  auto path = entry_path();
  if (path.empty()) return {};
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec) return Failure{"删除自启动项失败：" + ec.message()};
  return {};
}

}  // namespace hm
