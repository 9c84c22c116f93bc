#pragma once

#include <filesystem>

#include "platform/clock.h"

namespace hm::storage {

// Start-up copies of the database: "hemiao.db.bak" beside it and one dated copy a day in
// "backups", pruned to the newest 14. Every error is ignored.
void make_startup_backups(const std::filesystem::path& database, const Clock& clock);

}  // namespace hm::storage
