#pragma once

#include "desktop/desk_placement.h"
#include "storage/placement_files.h"

namespace hm::desktop {

// The desk windows' corners and settings kept in "windows.json" and "windows.cfg".
class DeskPlacementFiles final : public DeskPlacement {
 public:
  explicit DeskPlacementFiles(const storage::PlacementFiles& files) : files_(files) {}

  std::optional<Point> read_position(std::string_view label) const override {
    auto corner = files_.read_position(std::string(label));
    if (!corner) return std::nullopt;
    return Point{corner->x, corner->y};
  }
  void record_position(std::string_view label, Point corner) const override {
    files_.record_position(std::string(label), {corner.x, corner.y});
  }
  bool read_on_off(std::string_view name) const override {
    return files_.read_on_off(std::string(name));
  }
  void set_on_off(std::string_view name, bool on) const override {
    files_.set_on_off(std::string(name), on);
  }

 private:
  const storage::PlacementFiles& files_;
};

}  // namespace hm::desktop
