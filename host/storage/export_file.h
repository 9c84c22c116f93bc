#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace hm::storage {

inline constexpr const char* kExportFolderName = "导出";
inline constexpr const char* kDefaultExportName = "导出.txt";

// The file name an export is written under: the characters " * / : < > ? \ | and NUL become "_";
// an empty or blank name becomes "导出.txt"; "." and ".." become "_" and "__", so the result is
// always the name of a direct child of the export folder. On Windows, control characters become
// "_" as well, trailing dots and spaces are dropped (Windows drops them itself) and a reserved
// device name ("nul", "com1.txt" …) gets a "_" in front.
std::string export_file_name(std::string_view requested);

// The n-th numbered form of `name`: "stem-n.ext", or "name-n" when it has no extension (a name
// whose only dot is its first character has none).
std::string numbered_name(std::string_view name, int n);

// Writes `content` (with a UTF-8 byte-order mark in front unless it starts with one) into the
// export folder of `data_directory`, under the requested name or its first free numbered form.
// Never replaces an existing file. Answers the written file's path.
Result<std::filesystem::path> export_text(const std::filesystem::path& data_directory,
                                          std::string_view requested_name,
                                          std::string_view content);

}  // namespace hm::storage
