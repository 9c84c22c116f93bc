#pragma once

#include <filesystem>
#include <optional>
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

// How the exported bytes begin: with a UTF-8 byte-order mark (added unless the content starts
// with one), or exactly as the content is (formats that forbid a mark, such as iCalendar).
enum class ByteOrderMark { kAdd, kNone };

// The `encoding` argument of export_file: missing or "utf-8-bom" adds the mark, "utf-8" writes
// the content as it is; any other text is no encoding (nullopt).
std::optional<ByteOrderMark> byte_order_mark_of(const std::optional<std::string>& encoding);

// Writes `content` into the export folder of `data_directory`, under the requested name or its
// first free numbered form. Never replaces an existing file. Answers the written file's path.
Result<std::filesystem::path> export_text(const std::filesystem::path& data_directory,
                                          std::string_view requested_name, std::string_view content,
                                          ByteOrderMark mark = ByteOrderMark::kAdd);

}  // namespace hm::storage
