#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/system_paths.h"

namespace hm::storage {

inline constexpr const char* kDatabaseName = "hemiao.db";
inline constexpr const char* kReadmeName = "这个文件夹里是你的数据.txt";

// The read-me written into the data folder: four lines, each ended by CR LF, no byte-order mark.
std::string readme_text();

// Finds the database path: "data" beside the executable when it can be written (with the
// write test, the move-over of an older per-user database and the read-me), else the per-user
// folder. Nothing is cached; every call resolves again. Nothing when no place can be found.
std::optional<std::filesystem::path> resolve_database_path(const SystemPaths& paths);

// The parent folder of the resolved database path.
std::optional<std::filesystem::path> data_directory(const SystemPaths& paths);

}  // namespace hm::storage
