#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Unicode text rules of the sampler: ICU on Linux, the system's own tables on Windows
// (unicode_text_*.cc, chosen in CMake).
namespace hm::desktop {

// `bytes` as valid UTF-8: every ill-formed sequence becomes U+FFFD.
std::string valid_utf8(std::string_view bytes);

// Full Unicode lower-casing (locale-independent) of UTF-8 text.
std::string lower_case(std::string_view utf8);

// The first `max` code points of valid UTF-8 text, cut without any ellipsis.
std::string first_code_points(std::string_view utf8, std::size_t max);

}  // namespace hm::desktop
