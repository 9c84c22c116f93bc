#include <windows.h>

#include "core/win32_text.h"
#include "desktop/unicode_text.h"

namespace hm::desktop {

// MultiByteToWideChar without MB_ERR_INVALID_CHARS replaces ill-formed UTF-8 with U+FFFD.
std::string valid_utf8(std::string_view bytes) { return win32::narrow(win32::widen(bytes)); }

std::string lower_case(std::string_view utf8) {
  const std::wstring text = win32::widen(utf8);
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.c_str(), size,
                                   nullptr, 0, nullptr, nullptr, 0);
  if (length <= 0) return win32::narrow(text);
  std::wstring lower(static_cast<std::size_t>(length), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.c_str(), size, lower.data(), length,
                nullptr, nullptr, 0);
  return win32::narrow(lower);
}

std::string first_code_points(std::string_view utf8, std::size_t max) {
  const std::string valid = valid_utf8(utf8);
  std::size_t end = 0;
  std::size_t count = 0;
  while (end < valid.size()) {
    const bool starts_code_point = (static_cast<unsigned char>(valid[end]) & 0xC0) != 0x80;
    if (starts_code_point && count++ == max) break;
    ++end;
  }
  return valid.substr(0, end);
}

}  // namespace hm::desktop
