#pragma once

#include "platform/idle_monitor.h"

namespace hm {

// Time without input from GetLastInputInfo (the tick of the last input event, compared with
// GetTickCount in 32-bit arithmetic, so the 49.7-day wrap does no harm); the screen counts as
// locked while the input desktop is not "Default" (the lock screen and the secure desktop run
// on their own) or cannot be opened at all. Holds nothing: any thread may ask.
class WindowsIdleMonitor final : public IdleMonitor {
 public:
  IdleReading read() override;
  std::string backend() const override { return "win32"; }
};

}  // namespace hm
