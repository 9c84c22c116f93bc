#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_paths.h"

namespace hm::storage {

struct Corner {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Corner&) const = default;
};

// "windows.json" (last top-left corner of "pet" and "deskcard") and "windows.cfg" (on/off of
// "pet" and "card") in the per-user folder. No operation reports an error; each write holds that
// file's lock from its read to its rewrite so one window's update never drops the other's.
// The on/off rule applied to the text of "windows.cfg": the first line whose key is `name`
// decides; no such line means on.
bool on_off_from_text(std::string_view content, std::string_view name);
// The text of "windows.cfg" for the two settings.
std::string on_off_text(bool pet, bool card);

// The corner recorded for `label` in the text of "windows.json": nothing when the text is not a
// JSON object, the entry is missing or not an object, or `x` or `y` is not an integer.
std::optional<Corner> position_from_text(std::string_view content, std::string_view label);
// The text of "windows.json" after recording `corner` for `label` into `content`: compact, keys
// sorted, the other entries kept; unreadable content counts as an empty object.
std::string placement_text_with(std::string_view content, const std::string& label, Corner corner);

class PlacementFiles {
 public:
  explicit PlacementFiles(const SystemPaths& paths) : paths_(paths) {}

  std::optional<Corner> read_position(const std::string& label) const;
  void record_position(const std::string& label, Corner corner) const;
  bool read_on_off(const std::string& name) const;
  void set_on_off(const std::string& name, bool on) const;

 private:
  const SystemPaths& paths_;
};

}  // namespace hm::storage
