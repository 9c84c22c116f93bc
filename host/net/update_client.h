#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "net/installer_script.h"
#include "platform/platform.h"

namespace hm::net {

using Json = nlohmann::ordered_json;

inline constexpr const char* kUpdaterAgent = "HMDesktop-Updater";
inline constexpr const char* kStagingFolder = "hm-update";
// A downloaded installer is named kInstallerPrefix + sanitised version + kInstallerSuffix.
inline constexpr const char* kInstallerPrefix = "hemiao-";
inline constexpr const char* kInstallerSuffix = ".exe";
inline constexpr std::chrono::milliseconds kManifestTimeLimit{10000};
inline constexpr std::chrono::milliseconds kDownloadTimeLimit{30000};
inline constexpr std::chrono::milliseconds kProgressInterval{180};

// "free" and "paid" are sent as they are; anything else, or none, is "paid".
std::string update_channel(const std::optional<std::string>& requested);

// The manifest address under the (already normalised) service base for the installers of
// `platform` ("windows", "linux"); the channel is not escaped.
std::string manifest_url(std::string_view base, std::string_view platform,
                         std::string_view channel);

// An "http://" or "https://" address is kept; anything else is joined to the base.
std::string resolve_installer_url(std::string_view base, std::string_view url);

// Turns the service's reply body into the update check result.
Result<Json> read_manifest_reply(std::string_view body, std::string_view current,
                                 std::string_view channel, std::string_view base);

// Asks the update service at `base` for the newest version of the installers of `platform`.
Result<Json> check_for_update(std::string_view base, const std::optional<std::string>& channel,
                              std::string_view current, std::string_view platform,
                              std::chrono::milliseconds time_limit = kManifestTimeLimit);

// What a copy that the user cannot replace answers instead of downloading or installing: one
// whose folder the user may not write, as a copy the system's package manager installed.
inline constexpr const char* kSystemManagedText =
    "这个版本由系统的软件包管理，请用系统的更新程序升级。";

// Whether the running program is such a copy: its folder is known and the user may not write it.
bool is_system_managed(const SystemPaths& paths);

// Keeps ASCII letters, digits, "-" and "."; "latest" when nothing is left.
std::string sanitize_version(std::string_view version);

struct DownloadRequest {
  std::string url;
  std::string sha256;
  std::string version;
};

// Receives the "update-progress" payloads of a download.
using ProgressSink = std::function<void(const Json& payload)>;

// Downloads the installer into the staging folder under `temp_dir`, sending progress at most
// every kProgressInterval (measured on `clock`) and a final event, then checks its SHA-256.
// Never holds the file in memory. Returns the file's full path.
Result<std::filesystem::path> download_update(
    const DownloadRequest& request, const std::filesystem::path& temp_dir, const Clock& clock,
    const ProgressSink& progress, std::chrono::milliseconds time_limit = kDownloadTimeLimit);

// Lower-case hexadecimal SHA-256 of a file, read in 65536-byte blocks; the failure is the
// system's error text.
Result<std::string> file_sha256(const std::filesystem::path& path);

// Writes the installer script into the staging folder and starts it detached; it starts the new
// program as `restart` says. Only a regular file that a download left in the staging folder is
// installed. The caller ends the process afterwards.
Result<void> start_update_install(const std::filesystem::path& installer, Platform& platform,
                                  const InstallerScript& script, const Restart& restart = {});

}  // namespace hm::net
