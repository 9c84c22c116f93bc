#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hm {

// Addresses of the outside services. Each comes from a compiled-in default, overridden by an
// environment variable, overridden by a key of "config.json" in the per-user folder.
struct HostConfig {
  std::string service_base;  // cloud account and update service   (HM_SERVICE_BASE / service_base)
  std::string weather_base;  // forecast service                   (HM_WEATHER_BASE / weather_base)
  std::string geocode_base;  // geocoding service                  (HM_GEOCODE_BASE / geocode_base)
  std::string photo_base;    // random-photograph service          (HM_PHOTO_BASE / photo_base)
};

// `per_user_folder` holds "config.json"; without one, the defaults and the environment decide.
HostConfig load_host_config(const std::optional<std::filesystem::path>& per_user_folder);

// Trims white space, removes every trailing "/", then one trailing "/index.php".
std::string normalize_service_base(std::string base);

}  // namespace hm
