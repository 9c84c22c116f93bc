#pragma once

#include <cstdint>

namespace hm {

// This process's id as the operating system names it.
std::uint32_t this_process_id();

}  // namespace hm
