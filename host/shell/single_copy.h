#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/clock.h"
#include "platform/single_instance.h"

namespace hm {

class HostApp;

// This launch's claim on its data folder, or how a launch that gives way ends.
struct DataFolderClaim {
  std::unique_ptr<InstanceClaim> claim;  // held for the whole run; may be null
  std::optional<int> exit_code;          // set when this launch ends at once, with this code
};

// How long a launch waits for a copy that holds the folder but is quitting or not answering
// yet, and how long it waits for one answer.
inline constexpr std::chrono::milliseconds kRunningCopyPatience{5000};
inline constexpr std::chrono::milliseconds kAnswerLimit{1000};

// Claims `data_dir` for this launch, or settles with the copy already running on it. A desktop
// launch beside the desktop program hands over: that copy brings its main window to the front,
// and this launch ends with 0. Any other launch beside a running copy ends with 1 after one line
// on `err` saying why. A copy that is quitting (the restart after an update starts while the old
// copy ends) or holds the folder without answering yet is tried again every 100 ms for up to
// `patience`.
DataFolderClaim claim_data_folder(SingleInstance& instances, const Clock& clock,
                                  const std::filesystem::path& data_dir, InstanceMode mode,
                                  LaunchListener listener, std::ostream& err,
                                  std::chrono::milliseconds patience = kRunningCopyPatience);

// The same for `app`'s data folder, answering later launches through `app`, with the lines on
// standard error. No claim when there is no data folder.
DataFolderClaim claim_data_folder_of(HostApp& app, SingleInstance& instances, InstanceMode mode);

}  // namespace hm
