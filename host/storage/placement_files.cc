#include "storage/placement_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "core/atomic_file.h"
#include "core/command_table.h"
#include "core/json_reader.h"

namespace hm::storage {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kPlacementName = "windows.json";
constexpr const char* kOnOffName = "windows.cfg";

// One lock per file, held by each write from its read to its rewrite.
std::mutex& placement_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::mutex& on_off_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The per-user folder, created with missing parents (errors ignored).
std::optional<fs::path> prepared_folder(const SystemPaths& paths) {
  auto folder = paths.per_user_folder();
  if (!folder) return std::nullopt;
  std::error_code ec;
  fs::create_directories(*folder, ec);
  return folder;
}

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return content;
}

// The placement object; anything unreadable or not an object counts as an empty object.
Json placement_from_text(std::string_view content) {
  auto parsed = read_json(content);
  if (!parsed || !parsed.value().is_object()) return Json::object();
  return std::move(parsed).value();
}

// A JSON number without fraction that fits 64 bits, cut to 32 bits; the same integer rule as
// command arguments.
std::optional<std::int32_t> coordinate(const Json& entry, const char* key) {
  auto value = read_argument(entry, ArgSpec{key, ArgType::kInteger}, kPlacementName);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(std::get<std::int64_t>(value.value()));
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Read on/off without taking the lock; the callers hold it or need no consistency.
bool read_on_off_unlocked(const SystemPaths& paths, std::string_view name) {
  auto folder = paths.per_user_folder();
  if (!folder) return true;
  auto content = read_whole_file(*folder / kOnOffName);
  if (!content) return true;
  return on_off_from_text(*content, name);
}

}  // namespace

bool on_off_from_text(std::string_view content, std::string_view name) {
  while (!content.empty()) {
    auto end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    auto first_equals = line.find('=');
    if (line.substr(0, first_equals) != name) continue;
    if (first_equals == std::string_view::npos) return false;
    std::string_view rest = line.substr(first_equals + 1);
    std::string_view value = trim(rest.substr(0, rest.find('=')));
    if (value.size() == 1) return value == "1";
    if (value.size() == 4) return equals_ignoring_case(value, "true");
    return false;
  }
  return true;
}

std::string on_off_text(bool pet, bool card) {
  return std::string("pet=") + (pet ? "true" : "false") + "\ncard=" + (card ? "true" : "false") +
         "\n";
}

std::optional<Corner> position_from_text(std::string_view content, std::string_view label) {
  const Json placement = placement_from_text(content);
  auto it = placement.find(label);
  if (it == placement.end() || !it->is_object()) return std::nullopt;
  auto x = coordinate(*it, "x");
  auto y = coordinate(*it, "y");
  if (!x || !y) return std::nullopt;
  return Corner{*x, *y};
}

std::string placement_text_with(std::string_view content, const std::string& label, Corner corner) {
  Json placement = placement_from_text(content);
  placement[label] = Json{{"x", corner.x}, {"y", corner.y}};
  // nlohmann's objects keep their members sorted by key; dump() without indent is compact.
  return placement.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Corner> PlacementFiles::read_position(const std::string& label) const {
  auto folder = prepared_folder(paths_);
  if (!folder) return std::nullopt;
  std::optional<std::string> content;
  {
    std::lock_guard lock(placement_mutex());
    content = read_whole_file(*folder / kPlacementName);
  }
  return position_from_text(content.value_or(""), label);
}

void PlacementFiles::record_position(const std::string& label, Corner corner) const {
  auto folder = prepared_folder(paths_);
  if (!folder) return;
  const fs::path file = *folder / kPlacementName;
  std::lock_guard lock(placement_mutex());
  const std::optional<std::string> old = read_whole_file(file);
  const std::string text = placement_text_with(old.value_or(""), label, corner);
  // The keeper records the corners every second: a corner that has not moved writes nothing.
  if (old == text) return;
  (void)write_file_atomically(file, text);
}

bool PlacementFiles::read_on_off(const std::string& name) const {
  std::lock_guard lock(on_off_mutex());
  return read_on_off_unlocked(paths_, name);
}

void PlacementFiles::set_on_off(const std::string& name, bool on) const {
  auto folder = prepared_folder(paths_);
  if (!folder) return;
  std::lock_guard lock(on_off_mutex());
  const bool pet = name == "pet" ? on : read_on_off_unlocked(paths_, "pet");
  const bool card = name == "card" ? on : read_on_off_unlocked(paths_, "card");
  (void)write_file_atomically(*folder / kOnOffName, on_off_text(pet, card));
}

}  // namespace hm::storage
