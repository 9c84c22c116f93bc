#pragma once

#include <filesystem>
#include <optional>

namespace hm {

// Reverse-domain application identifier; names the per-user folder and must never change.
inline constexpr const char* kAppId = "cn.hemiao.hmdesktop";
inline constexpr const char* kProductName = "禾苗桌面助手";

// The folders the host needs from the operating system.
class SystemPaths {
 public:
  virtual ~SystemPaths() = default;
  // Full path of the running executable, when it can be had.
  virtual std::optional<std::filesystem::path> executable_path() const = 0;
  // The user's roaming application-data folder (without the application identifier).
  virtual std::optional<std::filesystem::path> roaming_app_data() const = 0;
  // The system's temporary folder.
  virtual std::filesystem::path temp_dir() const = 0;
  // Whether the user this process runs as may create and replace files in `folder`, as the
  // system decides it for that user (root may write where others may not).
  virtual bool user_can_write(const std::filesystem::path& folder) const = 0;

  // The per-user folder: roaming application data joined with the application identifier.
  std::optional<std::filesystem::path> per_user_folder() const {
    auto base = roaming_app_data();
    if (!base) return std::nullopt;
    return *base / kAppId;
  }
};

}  // namespace hm
