#pragma once

#include <optional>
#include <string_view>

#include "platform/window_system.h"

namespace hm::desktop {

// What the desk windows keep between runs: the last top-left corner of "pet" and "deskcard"
// (physical pixels) and the on/off setting of "pet" and "card". No call reports an error: a
// corner that cannot be read is nothing, a setting that cannot be read is on, and a write that
// fails is dropped. Safe to call from several threads.
class DeskPlacement {
 public:
  virtual ~DeskPlacement() = default;
  virtual std::optional<Point> read_position(std::string_view label) const = 0;
  virtual void record_position(std::string_view label, Point corner) const = 0;
  virtual bool read_on_off(std::string_view name) const = 0;
  virtual void set_on_off(std::string_view name, bool on) const = 0;
};

}  // namespace hm::desktop
