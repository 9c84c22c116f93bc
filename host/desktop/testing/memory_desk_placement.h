#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/desk_placement.h"

namespace hm::desktop::testing {

// Corners and settings held in memory; a setting never written is on.
class MemoryDeskPlacement final : public DeskPlacement {
 public:
  std::optional<Point> read_position(std::string_view label) const override {
    std::lock_guard lock(mutex_);
    auto it = corners_.find(std::string(label));
    if (it == corners_.end()) return std::nullopt;
    return it->second;
  }
  void record_position(std::string_view label, Point corner) const override {
    std::lock_guard lock(mutex_);
    corners_[std::string(label)] = corner;
    ++records_;
  }
  bool read_on_off(std::string_view name) const override {
    std::lock_guard lock(mutex_);
    auto it = settings_.find(std::string(name));
    return it == settings_.end() || it->second;
  }
  void set_on_off(std::string_view name, bool on) const override {
    std::lock_guard lock(mutex_);
    settings_[std::string(name)] = on;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    corners_.clear();
    settings_.clear();
    records_ = 0;
  }
  int records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, Point> corners_;
  mutable std::map<std::string, bool> settings_;
  mutable int records_ = 0;
};

}  // namespace hm::desktop::testing
