#include "shell/bridge_ops.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/utf8_path.h"

namespace hm {

bool is_openable_address(std::string_view target) {
  auto colon = target.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(target.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

bool BridgeOps::open_default(const std::string& target) {
  if (target.empty()) return false;
  if (!is_openable_address(target)) {
    const std::filesystem::path path = utf8_path(target);
    std::error_code ec;
    if (!path.is_absolute() || !std::filesystem::exists(path, ec)) return false;
  }
  return launcher_.launch_detached({kDefaultOpener, target});
}

Result<Json> BridgeOps::call(std::string_view name, const Json& args) {
  if (name == "autostart_get") return Json(autostart_.is_enabled());
  if (name == "autostart_set") {
    auto on = args.is_object() ? args.find("on") : args.end();
    if (!args.is_object() || on == args.end() || !on->is_boolean()) {
      return Failure{"参数类型错误：on 应为布尔值（autostart_set）"};
    }
    auto result = on->get<bool>() ? autostart_.enable() : autostart_.disable();
    if (!result) return Failure{result.error()};
    return Json(nullptr);
  }
  if (name == "open_default") {
    auto target = args.is_object() ? args.find("target") : args.end();
    if (!args.is_object() || target == args.end() || !target->is_string()) {
      return Failure{"参数类型错误：target 应为文本（open_default）"};
    }
    return Json(open_default(target->get<std::string>()));
  }
  return Failure{"未知操作：" + std::string(name)};
}

}  // namespace hm
