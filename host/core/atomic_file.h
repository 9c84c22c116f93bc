#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace hm {

// The temporary files are named ".hm-tmp-" + the writer's process id + "-" + a counter, so the
// files of a write cut short by a kill can be told apart from those of a write still running.

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a crash never
// leaves half a file. The failure text is the system's error message.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Copies the file `from` to `to` the same way: the copy appears whole or not at all.
Result<void> copy_file_atomically(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

// Removes the temporary files that writes cut short by a kill left in `folder` and in each folder
// directly inside it: those of a process that no longer runs, and those of this process's id that
// are older than this process. Errors are ignored. Answers how many files were removed.
std::size_t remove_stale_temporary_files(const std::filesystem::path& folder);

}  // namespace hm
