#include <windows.h>

#include <string>

#include "core/win32_text.h"
#include "platform/this_process.h"

namespace hm {

std::uint32_t this_process_id() { return GetCurrentProcessId(); }

std::optional<std::string> take_environment_variable(const char* name) {
  const std::wstring wide = win32::widen(name);
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  value.resize(length);
  SetEnvironmentVariableW(wide.c_str(), nullptr);
  return win32::narrow(value);
}

void ignore_broken_pipes() {}

}  // namespace hm
