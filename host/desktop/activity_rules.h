#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hm::desktop {

// The longest title kept, in Unicode code points.
inline constexpr std::size_t kMaxTitleCodePoints = 60;

// `bytes` as valid UTF-8: every ill-formed sequence becomes U+FFFD.
std::string valid_utf8(std::string_view bytes);

// Full Unicode lower-casing (locale-independent) of UTF-8 text.
std::string lower_case(std::string_view utf8);

// The first `max` code points of valid UTF-8 text, cut without any ellipsis.
std::string first_code_points(std::string_view utf8, std::size_t max);

// The program name of an executable path: the part after the last "\" or "/", with trailing
// ".exe" (exact lower case) stripped while the name still ends so. Invalid UTF-8 is replaced.
std::string program_name_from_path(std::string_view path);

// True for the programs never recorded ("explorer", "searchhost", "shellexperiencehost"),
// compared as whole names against the lower-cased program name.
bool is_skipped_program(std::string_view lower_name);

// The category key for a sample: the first row of the category table whose name fragment
// occurs in `lower_name`, then the title rule on `lower_title`, else "other".
std::string_view category_for(std::string_view lower_name, std::string_view lower_title);

}  // namespace hm::desktop
