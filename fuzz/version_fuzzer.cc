// The version comparison. Input: three version texts separated by line feeds. "Newer" must be
// a strict order: never newer than itself, never both ways, and transitive.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/version.h"

using hm::net::is_newer_version;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view parts[3];
  for (auto& part : parts) {
    const auto end = input.find('\n');
    part = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  const auto [a, b, c] = parts;
  (void)hm::net::version_numbers(a);
  if (is_newer_version(a, a)) __builtin_trap();
  if (is_newer_version(a, b) && is_newer_version(b, a)) __builtin_trap();
  if (is_newer_version(a, b) && is_newer_version(b, c) && !is_newer_version(a, c)) {
    __builtin_trap();
  }
  return 0;
}
