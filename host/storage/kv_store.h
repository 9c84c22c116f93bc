#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace hm::storage {

// The `kv` table of one database file. Every call opens its own connection (busy timeout
// 5000 ms), makes sure the table exists, runs one statement and closes again.
Result<std::optional<std::string>> kv_load(const std::filesystem::path& database,
                                           const std::string& key);
// The stored row's revision: "UPDATED_AT:BYTES" (its save time and its length), which changes
// with every save; nothing when the key is missing. Reads neither the text nor more than one row.
Result<std::optional<std::string>> kv_revision(const std::filesystem::path& database,
                                               const std::string& key);
Result<void> kv_save(const std::filesystem::path& database, const std::string& key,
                     const std::string& value, std::int64_t now_ms);

// Lets SQLite roll back a write that a killed process left half done (a hot journal beside the
// file), so the file alone holds a whole database again. Creates nothing; errors are ignored.
void settle_interrupted_write(const std::filesystem::path& database);

}  // namespace hm::storage
