// The loader of "usage.json". Input: the file's text. Whatever it accepts must survive the
// writer and the loader again unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "desktop/usage_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto slices = hm::desktop::slices_from_json(text);
  if (!slices) return 0;
  // The loader only keeps texts the JSON parser accepted, so they are valid UTF-8.
  auto written = hm::desktop::slices_to_json(*slices);
  if (!written) __builtin_trap();
  auto again = hm::desktop::slices_from_json(*written);
  if (!again || *again != *slices) __builtin_trap();
  return 0;
}
