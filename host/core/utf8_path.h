#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace hm {

// Paths and UTF-8 text, the same on every platform. The host's texts are UTF-8, but a path made
// from narrow text reads it in the system's narrow encoding: the ANSI code page on Windows, so
// "导出" or a user's name in Chinese would become other characters there. Build paths from text
// with utf8_path() and turn them into text with utf8_text().
inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace hm
