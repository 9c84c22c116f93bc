// The wallpaper's Base64 decoder. Input: any text. The decoder must refuse exactly the texts
// that hold a character outside the alphabet and the four it skips, and otherwise give one byte
// for every eight bits of the alphabet characters; and the input's bytes, encoded, must decode
// back to themselves.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "desktop/base64_decode.h"
#include "desktop/testing/base64_encode.h"

namespace {

bool in_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

bool skipped(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '='; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t sextets = 0;
  bool foreign = false;
  for (char c : text) {
    if (in_alphabet(c)) {
      ++sextets;
    } else if (!skipped(c)) {
      foreign = true;
    }
  }
  const auto decoded = hm::desktop::decode_base64(text);
  if (decoded.has_value() == foreign) __builtin_trap();
  if (decoded && decoded->size() != sextets * 6 / 8) __builtin_trap();

  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto again = hm::desktop::decode_base64(hm::desktop::testing::encode_base64(bytes));
  if (!again || *again != bytes) __builtin_trap();
  return 0;
}
