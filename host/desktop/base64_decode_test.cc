#include "desktop/base64_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/testing/base64_encode.h"

namespace hm::desktop {
namespace {

std::optional<std::string> decoded_text(std::string_view text) {
  auto bytes = decode_base64(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

TEST(DecodeBase64, TakesSixBitsPerCharacterAndSkipsLineBreaksSpacesAndPadding) {
  struct Case {
    const char* text;
    const char* bytes;
  };
  const Case cases[] = {
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TWE", "Ma"},     // padding may be left out
      {"T", ""},         // six bits make no byte and are dropped
      {"TWFuT", "Man"},  // as are the leftovers after full bytes
      {"", ""},
      {"T W\nF\r\nu", "Man"},  // skipped wherever they stand
      {"==TW=Fu==", "Man"},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decoded_text(c.text), std::string(c.bytes));
  }
}

TEST(DecodeBase64, RefusesEveryCharacterOutsideTheStandardAlphabet) {
  const std::vector<std::string> texts{
      "TW-u", "TW_u", "TW.u", "TW\tu", "TW\vu", "TWFu\xc3\xa9", std::string("TW\0u", 4)};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decode_base64(text), std::nullopt);
  }
}

TEST(DecodeBase64, LinesOfSeventySixWithPaddingDecodeToTheSameBytes) {
  for (std::size_t size : {1023u, 1024u, 1025u, 3000u}) {
    SCOPED_TRACE(size);
    const auto bytes = testing::sample_bytes(size);
    const std::string plain = testing::encode_base64(bytes);
    std::string wrapped;
    for (std::size_t i = 0; i < plain.size(); i += 76) wrapped += plain.substr(i, 76) + "\r\n";
    std::string unpadded = plain;
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    EXPECT_EQ(decode_base64(plain), bytes);
    EXPECT_EQ(decode_base64(wrapped), bytes);
    EXPECT_EQ(decode_base64(unpadded), bytes);
  }
}

}  // namespace
}  // namespace hm::desktop
