#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "desktop/unicode_text.h"

namespace hm::desktop {

namespace {

icu::UnicodeString from_utf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string valid_utf8(std::string_view bytes) { return to_utf8(from_utf8(bytes)); }

std::string lower_case(std::string_view utf8) {
  icu::UnicodeString text = from_utf8(utf8);
  text.toLower(icu::Locale::getRoot());
  return to_utf8(text);
}

std::string first_code_points(std::string_view utf8, std::size_t max) {
  icu::UnicodeString text = from_utf8(utf8);
  const std::int32_t limit = static_cast<std::int32_t>(max);
  if (text.countChar32() > limit) text.truncate(text.moveIndex32(0, limit));
  return to_utf8(text);
}

}  // namespace hm::desktop
