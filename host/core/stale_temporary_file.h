// What makes a temporary file of a whole-file write stale; each platform's writer defines it.
#pragma once

#include <filesystem>

namespace hm::detail {

// Whether this entry is a temporary file of ours whose write can no longer finish: its writer's
// process has ended, or it is this process's id but older than this process.
bool is_stale_temporary_file(const std::filesystem::directory_entry& entry);

}  // namespace hm::detail
