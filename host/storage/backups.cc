#include "storage/backups.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "core/atomic_file.h"
#include "storage/kv_store.h"

namespace hm::storage {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDatedCopiesKept = 14;

std::string dated_copy_name(const LocalTime& date) {
  char name[32];
  std::snprintf(name, sizeof name, "hemiao-%04d%02d%02d.db", date.year % 10000, date.month % 100,
                date.day % 100);
  return name;
}

// Deletes the entries with the extension "db" (case-sensitive) that sort before the newest 14.
void prune(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<fs::path> copies;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == ".db") copies.push_back(it->path());
  }
  if (copies.size() <= kDatedCopiesKept) return;
  std::sort(copies.begin(), copies.end());
  const std::size_t excess = copies.size() - kDatedCopiesKept;
  for (std::size_t i = 0; i < excess; ++i) fs::remove(copies[i], ec);
}

}  // namespace

void make_startup_backups(const fs::path& database, const Clock& clock) {
  std::error_code ec;
  const auto size = fs::file_size(database, ec);
  if (ec || size == 0) return;
  // A copy of a file whose last write was cut off would be a damaged database.
  settle_interrupted_write(database);

  fs::path bak = database;
  bak.replace_extension("db.bak");
  (void)copy_file_atomically(database, bak);

  const fs::path folder = database.parent_path() / "backups";
  fs::create_directories(folder, ec);

  const fs::path dated = folder / dated_copy_name(clock.local_now());
  if (!fs::exists(fs::symlink_status(dated, ec))) (void)copy_file_atomically(database, dated);

  prune(folder);
}

}  // namespace hm::storage
