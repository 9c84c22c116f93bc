#pragma once

#include <memory>

#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/process_launcher.h"
#include "platform/system_paths.h"

namespace hm {

// The platform services the portable host code runs on. Back ends fill it in; tests use fakes.
struct Platform {
  Clock& clock;
  SystemPaths& paths;
  ProcessLauncher& launcher;
};

// Owns the native back end's objects. The one place that chooses a back end is backend.cc.
class NativePlatform {
 public:
  NativePlatform();
  ~NativePlatform();
  NativePlatform(const NativePlatform&) = delete;
  NativePlatform& operator=(const NativePlatform&) = delete;

  Platform& platform() { return *platform_; }
  Autostart& autostart() { return *autostart_; }

 private:
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<SystemPaths> paths_;
  std::unique_ptr<ProcessLauncher> launcher_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Autostart> autostart_;
};

}  // namespace hm
