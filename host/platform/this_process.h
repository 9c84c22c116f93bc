#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hm {

// This process's id as the operating system names it.
std::uint32_t this_process_id();

// The value of the environment variable `name`, which is then removed from this process's
// environment (its text overwritten first where the system keeps it readable), so that no
// program this process starts sees it. Call before any other thread runs.
std::optional<std::string> take_environment_variable(const char* name);

// A write to a pipe whose reader has gone fails instead of ending the process (SIGPIPE on
// POSIX; Windows needs nothing).
void ignore_broken_pipes();

}  // namespace hm
