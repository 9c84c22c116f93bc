#include "storage/database_location.h"

#include <system_error>

#include "storage/data_directory.h"

namespace hm::storage {

std::optional<std::filesystem::path> DatabaseLocation::resolve_locked() {
  held_ = resolve_database_path(paths_);
  proved_at_ = clock_.monotonic();
  return held_;
}

std::optional<std::filesystem::path> DatabaseLocation::for_reading() {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  if (held_ && std::filesystem::is_directory(held_->parent_path(), ec)) return held_;
  return resolve_locked();
}

std::optional<std::filesystem::path> DatabaseLocation::for_writing() {
  std::lock_guard lock(mutex_);
  if (held_ && clock_.monotonic() - proved_at_ < kProofLasts) return held_;
  return resolve_locked();
}

std::optional<std::filesystem::path> DatabaseLocation::after_failed_write() {
  std::lock_guard lock(mutex_);
  return resolve_locked();
}

}  // namespace hm::storage
