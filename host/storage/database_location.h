#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/clock.h"
#include "platform/system_paths.h"

namespace hm::storage {

// The database path for the database commands, resolved (resolve_database_path) only when it is
// due: resolving proves the folder beside the executable writable by writing a test file, which
// the desktop card's poll of the database would otherwise do every few seconds all day.
//   - Reads use the path resolved last while its folder exists.
//   - Writes use it while it was proved within the last minute (so a folder that became
//     writable again is taken up at the next save after that); else they resolve again.
//   - A write that failed resolves again at once (after_failed_write), and the caller may try
//     the new path.
// Any thread; one lock, held while resolving.
class DatabaseLocation {
 public:
  static constexpr std::chrono::minutes kProofLasts{1};

  DatabaseLocation(const SystemPaths& paths, const Clock& clock) : paths_(paths), clock_(clock) {}

  std::optional<std::filesystem::path> for_reading();
  std::optional<std::filesystem::path> for_writing();
  // A new resolution, after a write into the path handed out failed.
  std::optional<std::filesystem::path> after_failed_write();

 private:
  std::optional<std::filesystem::path> resolve_locked();

  const SystemPaths& paths_;
  const Clock& clock_;
  std::mutex mutex_;
  std::optional<std::filesystem::path> held_;  // guarded by mutex_
  std::chrono::steady_clock::time_point proved_at_;
};

}  // namespace hm::storage
