#pragma once

#include "core/result.h"

namespace hm {

// The start-at-login entry; it starts the executable with the single argument "--autostart".
class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual bool is_enabled() const = 0;
  virtual Result<void> enable() = 0;
  virtual Result<void> disable() = 0;
};

}  // namespace hm
