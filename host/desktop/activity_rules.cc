#include "desktop/activity_rules.h"

#include <array>
#include <initializer_list>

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

bool contains(std::string_view text, std::string_view fragment) {
  return text.find(fragment) != std::string_view::npos;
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

}  // namespace hm::desktop
