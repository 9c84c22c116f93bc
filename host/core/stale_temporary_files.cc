// The sweep for temporary files left by writes cut short, the same on every platform.
#include <cstddef>
#include <filesystem>
#include <system_error>

#include "core/atomic_file.h"
#include "core/stale_temporary_file.h"

namespace hm {

namespace {

namespace fs = std::filesystem;

std::size_t remove_stale_in(const fs::path& folder) {
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code remove_error;
    if (detail::is_stale_temporary_file(*it) && fs::remove(it->path(), remove_error)) ++removed;
  }
  return removed;
}

}  // namespace

std::size_t remove_stale_temporary_files(const fs::path& folder) {
  std::size_t removed = remove_stale_in(folder);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_error;
    if (!it->is_symlink(kind_error) && it->is_directory(kind_error)) {
      removed += remove_stale_in(it->path());
    }
  }
  return removed;
}

}  // namespace hm
