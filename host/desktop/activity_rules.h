#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "desktop/unicode_text.h"

namespace hm::desktop {

// The longest title kept, in Unicode code points.
inline constexpr std::size_t kMaxTitleCodePoints = 60;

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
