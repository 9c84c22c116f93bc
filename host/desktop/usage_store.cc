#include "desktop/usage_store.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "core/atomic_file.h"
#include "core/json_reader.h"

namespace hm::desktop {
namespace {

std::int64_t keep_limit(std::int64_t now_ms) { return std::max<std::int64_t>(0, now_ms - kKeepMs); }

// Length of the well-formed UTF-8 sequence at `text[i]`, 0 when it is ill-formed.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// Appends `text` as a JSON string; false when it is not valid UTF-8.
bool append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(text, i);
      if (length == 0) return false;
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
  return true;
}

bool append_slice(std::string& out, const UsageSlice& slice) {
  out += "{\"id\":";
  if (!append_json_string(out, slice.id)) return false;
  out += ",\"start\":";
  out += std::to_string(slice.start);
  out += ",\"end\":";
  out += std::to_string(slice.end);
  out += ",\"app\":";
  if (!append_json_string(out, slice.app)) return false;
  out += ",\"title\":";
  if (!append_json_string(out, slice.title)) return false;
  out += ",\"category\":";
  if (!append_json_string(out, slice.category)) return false;
  out.push_back('}');
  return true;
}

template <class Range>
std::optional<std::string> to_json_array(const Range& slices) {
  std::string out;
  out.reserve(2 + slices.size() * 160);
  out.push_back('[');
  bool first = true;
  for (const UsageSlice* slice : slices) {
    if (!first) out.push_back(',');
    first = false;
    if (!append_slice(out, *slice)) return std::nullopt;
  }
  out.push_back(']');
  return out;
}

std::optional<std::string> text_field(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::int64_t> time_field(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return it->get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

std::optional<std::string> slices_to_json(const std::vector<UsageSlice>& slices) {
  std::vector<const UsageSlice*> pointers;
  pointers.reserve(slices.size());
  for (const UsageSlice& slice : slices) pointers.push_back(&slice);
  return to_json_array(pointers);
}

std::optional<std::vector<UsageSlice>> slices_from_json(std::string_view text) {
  auto read = read_json(text);
  if (!read || !read.value().is_array()) return std::nullopt;
  const Json& parsed = read.value();
  std::vector<UsageSlice> slices;
  slices.reserve(parsed.size());
  for (const Json& item : parsed) {
    if (!item.is_object()) return std::nullopt;
    auto id = text_field(item, "id");
    auto start = time_field(item, "start");
    auto end = time_field(item, "end");
    auto app = text_field(item, "app");
    auto title = text_field(item, "title");
    auto category = text_field(item, "category");
    if (!id || !start || !end || !app || !title || !category) return std::nullopt;
    slices.push_back(
        {std::move(*id), *start, *end, std::move(*app), std::move(*title), std::move(*category)});
  }
  return slices;
}

void UsageStore::open(std::filesystem::path file, std::int64_t now_ms) {
  std::vector<UsageSlice> loaded;
  if (auto text = read_whole_file(file)) {
    if (auto slices = slices_from_json(*text)) loaded = std::move(*slices);
  }
  const std::int64_t limit = keep_limit(now_ms);
  std::erase_if(loaded, [&](const UsageSlice& slice) { return slice.end < limit; });
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  slices_ = std::move(loaded);
}

void UsageStore::merge(std::int64_t now_ms, std::string_view app, std::string_view title,
                       std::string_view category) {
  now_ms = std::max<std::int64_t>(0, now_ms);
  const std::int64_t bucket_start = now_ms - now_ms % kBucketMs;
  std::lock_guard lock(mutex_);
  UsageSlice* last = slices_.empty() ? nullptr : &slices_.back();
  // A clock that went back before the last slice's start opens a new slice rather than
  // leaving that slice ending before it starts.
  if (last != nullptr && last->app == app && last->title == title && last->end >= bucket_start &&
      now_ms >= last->start) {
    last->end = now_ms;
  } else {
    const bool after_gap = last == nullptr || last->end < bucket_start;
    slices_.push_back({"u_" + std::to_string(now_ms), after_gap ? bucket_start : now_ms, now_ms,
                       std::string(app), std::string(title), std::string(category)});
  }
  const std::int64_t limit = keep_limit(now_ms);
  std::erase_if(slices_, [&](const UsageSlice& slice) { return slice.end < limit; });
}

std::vector<UsageSlice> UsageStore::slices() const {
  std::lock_guard lock(mutex_);
  return slices_;
}

std::string UsageStore::list_json(std::int64_t since) const {
  std::lock_guard lock(mutex_);
  std::vector<const UsageSlice*> chosen;
  chosen.reserve(slices_.size());
  for (const UsageSlice& slice : slices_) {
    if (slice.end >= since) chosen.push_back(&slice);
  }
  return to_json_array(chosen).value_or("[]");
}

void UsageStore::clear_since(std::int64_t since) {
  std::lock_guard order(save_mutex_);
  std::vector<UsageSlice> copy;
  std::filesystem::path file;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(slices_, [&](const UsageSlice& slice) { return slice.end >= since; });
    copy = slices_;
    file = file_;
  }
  write_copy(file, copy);
}

std::size_t UsageStore::recategorize(
    std::int64_t since, const std::function<std::string_view(const UsageSlice&)>& category) {
  std::lock_guard order(save_mutex_);
  std::vector<UsageSlice> copy;
  std::filesystem::path file;
  std::size_t changed = 0;
  {
    std::lock_guard lock(mutex_);
    for (UsageSlice& slice : slices_) {
      if (slice.end < since || slice.category == "idle") continue;
      const std::string_view next = category(slice);
      if (next == slice.category) continue;
      slice.category = std::string(next);
      ++changed;
    }
    if (changed == 0) return 0;
    copy = slices_;
    file = file_;
  }
  write_copy(file, copy);
  return changed;
}

void UsageStore::save() {
  std::lock_guard order(save_mutex_);
  std::vector<UsageSlice> copy;
  std::filesystem::path file;
  {
    std::lock_guard lock(mutex_);
    if (file_.empty()) return;
    copy = slices_;
    file = file_;
  }
  write_copy(file, copy);
}

void UsageStore::write_copy(const std::filesystem::path& file,
                            const std::vector<UsageSlice>& copy) {
  if (file.empty()) return;
  const auto text = slices_to_json(copy);
  if (!text) return;
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  (void)write_file_atomically(file, *text);
}

}  // namespace hm::desktop
