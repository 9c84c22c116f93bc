#include <windows.h>

#include "platform/this_process.h"

namespace hm {

std::uint32_t this_process_id() { return GetCurrentProcessId(); }

}  // namespace hm
