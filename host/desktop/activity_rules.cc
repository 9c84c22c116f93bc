#include "desktop/activity_rules.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace hm::desktop {
namespace {

struct CategoryRow {
  std::string_view category;
  std::initializer_list<std::string_view> fragments;
};

// Rows in their order; the first fragment found in the lower-cased program name decides.
const std::array<CategoryRow, 6> kCategoryRows{{
    {"coding", {"code",       "devenv",    "idea",     "clion",     "pycharm",         "webstorm",
                "goland",     "rustrover", "studio64", "sublime",   "cursor",          "trae",
                "vim",        "nvim",      "emacs",    "terminal",  "windowsterminal", "pwsh",
                "powershell", "cmd",       "kiro",     "zed",       "arduino",         "keil",
                "cubemx",     "stm32",     "hbuider",  "hxoutlook", "jlink",           "putty",
                "xshell",     "mobaxterm"}},
    {"design", {"figma",    "photoshop", "illustrator", "blender",     "sketch",     "coreldraw",
                "krita",    "canva",     "solidworks",  "autocad",     "acad",       "creo",
                "proe",     "nx",        "catia",       "keyshot",     "fusion",     "caxa",
                "inventor", "rhino",     "cura",        "prusaslicer", "bambustudio"}},
    {"doc",
     {"winword", "excel", "powerpnt", "wps", "notion", "obsidian", "typora", "acrobat", "wpspdf",
      "onedrive", "word", "pages", "numbers", "notepad", "sumatrapdf", "foxitreader", "pdf"}},
    {"chat",
     {"wechat", "weixin", "qq", "telegram", "dingtalk", "feishu", "lark", "slack", "teams",
      "discord", "doubao", "chatgpt", "claude", "kimi", "wenxin"}},
    {"meeting", {"zoom", "wemeet", "meeting", "tencentmeeting", "voov"}},
    {"browse", {"chrome", "msedge", "edge", "firefox", "brave", "opera", "safari", "arc"}},
}};

// Titles that make an otherwise unknown program a browser (video sites).
constexpr std::array<std::string_view, 3> kBrowseTitleFragments{"哔哩哔哩", "bilibili", "youtube"};

constexpr std::array<std::string_view, 3> kSkippedPrograms{"explorer", "searchhost",
                                                           "shellexperiencehost"};

// The categories a sample can be filed under; "idle" comes from the idle step alone.
constexpr std::array<std::string_view, 7> kSampledCategories{"coding",  "design", "doc",  "chat",
                                                             "meeting", "browse", "other"};

bool contains(std::string_view text, std::string_view fragment) {
  return text.find(fragment) != std::string_view::npos;
}

// The static key equal to `key`, or an empty view for one that is not a sampled category.
std::string_view sampled_category(std::string_view key) {
  for (std::string_view known : kSampledCategories) {
    if (known == key) return known;
  }
  return {};
}

std::string trimmed(std::string_view text) {
  const char* space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

Failure rule_failure(std::size_t index, std::string_view what) {
  return Failure{"程序归类规则不对：第 " + std::to_string(index + 1) + " 条" + std::string(what)};
}

}  // namespace

std::string program_name_from_path(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  while (name.ends_with(".exe")) name.remove_suffix(4);
  return valid_utf8(name);
}

bool is_skipped_program(std::string_view lower_name) {
  for (std::string_view skipped : kSkippedPrograms) {
    if (lower_name == skipped) return true;
  }
  return false;
}

std::string_view category_for(std::string_view lower_name, std::string_view lower_title) {
  for (const CategoryRow& row : kCategoryRows) {
    for (std::string_view fragment : row.fragments) {
      if (contains(lower_name, fragment)) return row.category;
    }
  }
  for (std::string_view fragment : kBrowseTitleFragments) {
    if (contains(lower_title, fragment)) return "browse";
  }
  return "other";
}

Json builtin_rules_json() {
  Json rows = Json::array();
  for (const CategoryRow& row : kCategoryRows) {
    Json fragments = Json::array();
    for (std::string_view fragment : row.fragments) fragments.push_back(fragment);
    rows.push_back({{"category", row.category}, {"field", "app"}, {"fragments", fragments}});
  }
  Json titles = Json::array();
  for (std::string_view fragment : kBrowseTitleFragments) titles.push_back(fragment);
  rows.push_back({{"category", "browse"}, {"field", "title"}, {"fragments", titles}});
  Json skipped = Json::array();
  for (std::string_view name : kSkippedPrograms) skipped.push_back(name);
  return Json{{"rows", rows}, {"skipped", skipped}};
}

Result<std::vector<UserRule>> user_rules_from_json(std::string_view text) {
  auto read = read_json(text);
  if (!read) return Failure{"程序归类规则不对：" + read.error()};
  const Json& list = read.value();
  if (!list.is_array()) return Failure{"程序归类规则不对：应是一组规则"};
  if (list.size() > kMaxUserRules) {
    return Failure{"程序归类规则不对：最多 " + std::to_string(kMaxUserRules) + " 条"};
  }
  std::vector<UserRule> rules;
  rules.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& item = list[i];
    if (!item.is_object()) return rule_failure(i, "不是一条规则");
    const auto field = item.find("field");
    const auto fragment = item.find("contains");
    const auto category = item.find("category");
    if (field == item.end() || !field->is_string() || (*field != "app" && *field != "title")) {
      return rule_failure(i, "要看程序名（app）或窗口标题（title）");
    }
    if (fragment == item.end() || !fragment->is_string()) return rule_failure(i, "缺少要包含的字");
    if (category == item.end() || !category->is_string() ||
        sampled_category(category->get_ref<const std::string&>()).empty()) {
      return rule_failure(i, "的分类不认识");
    }
    std::string lower = lower_case(valid_utf8(trimmed(fragment->get_ref<const std::string&>())));
    if (lower.empty()) return rule_failure(i, "缺少要包含的字");
    if (first_code_points(lower, kMaxTitleCodePoints).size() != lower.size()) {
      return rule_failure(i, "要包含的字太长（最多 60 个字）");
    }
    rules.push_back({*field == "app" ? UserRule::Field::kApp : UserRule::Field::kTitle,
                     std::move(lower), sampled_category(category->get_ref<const std::string&>())});
  }
  return rules;
}

void CategoryRules::set(std::vector<UserRule> rules) {
  std::lock_guard lock(mutex_);
  rules_ = std::move(rules);
}

std::vector<UserRule> CategoryRules::user_rules() const {
  std::lock_guard lock(mutex_);
  return rules_;
}

std::string_view CategoryRules::classify(std::string_view lower_name,
                                         std::string_view lower_title) const {
  {
    std::lock_guard lock(mutex_);
    for (const UserRule& rule : rules_) {
      const std::string_view text = rule.field == UserRule::Field::kApp ? lower_name : lower_title;
      if (contains(text, rule.fragment)) return rule.category;
    }
  }
  return category_for(lower_name, lower_title);
}

const CategoryRules& builtin_category_rules() {
  static const CategoryRules builtin;
  return builtin;
}

}  // namespace hm::desktop
