#include "storage/data_directory.h"

#include <fstream>
#include <string_view>
#include <system_error>

#include "core/atomic_file.h"
#include "core/utf8_path.h"

namespace hm::storage {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWriteTestName = ".write-test";

// Proves that `folder` takes a new file: writes ".write-test" with "1" and deletes it again.
bool passes_write_test(const fs::path& folder) {
  const fs::path probe = folder / kWriteTestName;
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << '1';
    out.close();
    if (!out) return false;
  }
  std::error_code ec;
  fs::remove(probe, ec);
  return true;
}

std::optional<fs::path> fallback(const SystemPaths& paths) {
  auto folder = paths.per_user_folder();
  if (!folder) return std::nullopt;
  std::error_code ec;
  fs::create_directories(*folder, ec);
  return *folder / kDatabaseName;
}

bool exists_no_throw(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Puts the standard read-me in place. The resolution runs at every save, so a read-me that already
// holds the standard text is left as it is instead of being rewritten and flushed each time.
void write_readme(const fs::path& file) {
  const std::string text = readme_text();
  std::error_code ec;
  if (fs::file_size(file, ec) == text.size() && !ec) {
    std::ifstream in(file, std::ios::binary);
    std::string current(text.size(), '\0');
    if (in.read(current.data(), static_cast<std::streamsize>(current.size())) && current == text) {
      return;
    }
  }
  (void)write_file_atomically(file, text);
}

}  // namespace

std::string readme_text() {
  return "hemiao.db 是你的全部数据（任务、日志、便利签、设置）。\r\n"
         "想备份：把整个 data 文件夹复制一份即可。\r\n"
         "想换电脑：连同 exe 和 data 一起拷过去。\r\n"
         "backups 文件夹里是最近 14 天的自动快照。\r\n";
}

std::optional<fs::path> resolve_database_path(const SystemPaths& paths) {
  auto executable = paths.executable_path();
  if (!executable || !executable->has_parent_path()) return fallback(paths);
  const fs::path candidate = executable->parent_path() / "data";

  std::error_code ec;
  fs::create_directories(candidate, ec);
  if (ec || !fs::is_directory(candidate, ec)) return fallback(paths);
  if (!passes_write_test(candidate)) return fallback(paths);

  const fs::path database = candidate / kDatabaseName;
  if (!exists_no_throw(database)) {
    if (auto per_user = paths.per_user_folder()) {
      const fs::path older = *per_user / kDatabaseName;
      if (exists_no_throw(older)) (void)copy_file_atomically(older, database);
    }
  }
  write_readme(candidate / utf8_path(kReadmeName));
  return database;
}

std::optional<fs::path> data_directory(const SystemPaths& paths) {
  auto database = resolve_database_path(paths);
  if (!database) return std::nullopt;
  return database->parent_path();
}

}  // namespace hm::storage
