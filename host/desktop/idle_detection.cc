#include "desktop/idle_detection.h"

namespace hm::desktop {

bool is_away(const IdleReading& reading, std::chrono::milliseconds after) {
  return reading.locked || (reading.since_input && *reading.since_input >= after);
}

}  // namespace hm::desktop
