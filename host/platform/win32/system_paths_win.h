#pragma once

#include "platform/system_paths.h"

namespace hm {

// Windows folders: GetModuleFileNameW, the known folder FOLDERID_RoamingAppData, GetTempPathW
// (the user's own temporary folder).
class WindowsSystemPaths final : public SystemPaths {
 public:
  std::optional<std::filesystem::path> executable_path() const override;
  std::optional<std::filesystem::path> roaming_app_data() const override;
  std::filesystem::path temp_dir() const override;
  // A file created in the folder and deleted with its handle: the folder's access rights for
  // this user decide, which the read-only attribute of a folder does not.
  bool user_can_write(const std::filesystem::path& folder) const override;
};

}  // namespace hm
