#include "storage/storage_commands.h"

#include <memory>
#include <system_error>

#include "core/utf8_path.h"
#include "storage/data_directory.h"
#include "storage/export_file.h"
#include "storage/kv_store.h"

namespace hm::storage {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoConfigDir = "no config dir";

// A path as UI text: bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const fs::path& path) {
  return Json::parse(Json(utf8_text(path)).dump(-1, ' ', false, Json::error_handler_t::replace))
      .get<std::string>();
}

}  // namespace

void install_storage_commands(CommandTable& table, Platform& platform) {
  // One connection for both commands, kept open between calls.
  auto store = std::make_shared<KvStore>();
  (void)table.set_handler("state_load", [&platform, store](const Args& args) -> Result<Json> {
    auto database = resolve_database_path(platform.paths);
    if (!database) return Failure{kNoConfigDir};
    auto value = store->load(*database, args.text("key"));
    if (!value) return Failure{value.error()};
    if (!value.value()) return Json(nullptr);
    return Json(std::move(*value.value()));
  });

  (void)table.set_handler("state_save", [&platform, store](const Args& args) -> Result<Json> {
    auto database = resolve_database_path(platform.paths);
    if (!database) return Failure{kNoConfigDir};
    auto saved =
        store->save(*database, args.text("key"), args.text("value"), platform.clock.now_ms());
    if (!saved) return Failure{saved.error()};
    return Json(nullptr);
  });

  (void)table.set_handler("data_dir", [&platform](const Args&) -> Result<Json> {
    auto folder = data_directory(platform.paths);
    return Json(folder ? path_text(*folder) : std::string());
  });

  (void)table.set_handler("open_dir", [&platform](const Args& args) -> Result<Json> {
    const fs::path path = utf8_path(args.text("path"));
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return Json(false);
    // An absolute path starts with "/" (a drive on Windows), so the opener never reads it as an
    // option.
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return Json(false);
    return Json(platform.launcher.launch_detached({kDefaultOpener, utf8_text(absolute)}));
  });

  (void)table.set_handler("export_file", [&platform](const Args& args) -> Result<Json> {
    const auto encoding = args.optional_text("encoding");
    const auto mark = byte_order_mark_of(encoding);
    if (!mark) return Failure{"写入失败：不认识的文件编码“" + *encoding + "”"};
    auto folder = data_directory(platform.paths);
    if (!folder) return Failure{"找不到数据目录"};
    auto written = export_text(*folder, args.text("name"), args.text("content"), *mark);
    if (!written) return Failure{written.error()};
    return Json(path_text(written.value()));
  });
}

}  // namespace hm::storage
