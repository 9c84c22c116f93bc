#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_reader.h"
#include "core/result.h"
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

// The category table above as JSON, for the UI to show what applies: {"rows": [{"category",
// "field" ("app" or "title"), "fragments"}…], "skipped": […]}, rows in the order they are tested.
Json builtin_rules_json();

// The most user rules the host keeps, and the longest fragment (a title is never longer).
inline constexpr std::size_t kMaxUserRules = 200;

// One of the user's own rules: the program name or the window title contains `fragment`
// (lower-cased) → `category`, one of the seven sampled category keys.
struct UserRule {
  enum class Field { kApp, kTitle };
  Field field = Field::kApp;
  std::string fragment;
  std::string_view category;

  bool operator==(const UserRule&) const = default;
};

// The rules of a `usage_rules` text: a JSON array of {"field": "app" | "title", "contains":
// text, "category": key}. Fragments are trimmed and lower-cased; a rule whose fragment is empty
// after that is refused, as are unknown fields and categories ("idle" included: only the idle
// step records it) and more than kMaxUserRules rules. The failure text says which rule.
Result<std::vector<UserRule>> user_rules_from_json(std::string_view text);

// The user's rules in front of the built-in table. The command thread replaces them while the
// sampler classifies: `mutex_` guards the list and is held for one classification.
class CategoryRules {
 public:
  void set(std::vector<UserRule> rules);
  std::vector<UserRule> user_rules() const;

  // The first user rule, in their order, whose fragment occurs in the lower-cased program name
  // or title; else the built-in table (`category_for`).
  std::string_view classify(std::string_view lower_name, std::string_view lower_title) const;

 private:
  mutable std::mutex mutex_;
  std::vector<UserRule> rules_;
};

// Rules without user rules: the built-in table alone.
const CategoryRules& builtin_category_rules();

}  // namespace hm::desktop
