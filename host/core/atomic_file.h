#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace hm {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a crash never
// leaves half a file. The failure text is the system's error message.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Copies the file `from` to `to` the same way: the copy appears whole or not at all.
Result<void> copy_file_atomically(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

}  // namespace hm
