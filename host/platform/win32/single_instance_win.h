#pragma once

#include "platform/single_instance.h"

namespace hm {

// One copy per data folder on Windows: a named mutex in the session's namespace per data folder
// (the system drops it with the process, however the process ends), and a message-only window
// named after the folder to which a later launch sends WM_COPYDATA, after letting the holder take
// the foreground so that it may bring its main window up.
class WindowsSingleInstance final : public SingleInstance {
 public:
  std::unique_ptr<InstanceClaim> claim(const std::filesystem::path& data_dir,
                                       LaunchListener listener) override;
  RunningCopy ask(const std::filesystem::path& data_dir, InstanceMode asking,
                  std::chrono::milliseconds limit) override;
};

}  // namespace hm
