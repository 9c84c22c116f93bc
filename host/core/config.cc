#include "core/config.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/json_reader.h"

namespace hm {

namespace {

constexpr const char* kDefaultServiceBase = "https://api.hemiao.cn";
constexpr const char* kDefaultWeatherBase = "https://api.open-meteo.com";
constexpr const char* kDefaultGeocodeBase = "https://geocoding-api.open-meteo.com";
constexpr const char* kDefaultPhotoBase = "https://picsum.photos";

void override_from_env(std::string& value, const char* variable) {
  if (const char* env = std::getenv(variable); env != nullptr && env[0] != '\0') value = env;
}

void override_from_file(std::string& value, const Json& file, const char* key) {
  if (!file.is_object()) return;
  auto it = file.find(key);
  if (it != file.end() && it->is_string() && !it->get<std::string>().empty()) {
    value = it->get<std::string>();
  }
}

std::string trim_trailing_slashes(std::string value) {
  while (!value.empty() && value.back() == '/') value.pop_back();
  return value;
}

}  // namespace

std::string normalize_service_base(std::string base) {
  const char* space = " \t\r\n\f\v";
  auto first = base.find_first_not_of(space);
  if (first == std::string::npos) return "";
  base = base.substr(first, base.find_last_not_of(space) - first + 1);
  base = trim_trailing_slashes(std::move(base));
  constexpr std::string_view kIndex = "/index.php";
  if (base.size() >= kIndex.size() &&
      base.compare(base.size() - kIndex.size(), kIndex.size(), kIndex) == 0) {
    base.erase(base.size() - kIndex.size());
  }
  return base;
}

HostConfig load_host_config(const std::optional<std::filesystem::path>& per_user_folder) {
  HostConfig config{kDefaultServiceBase, kDefaultWeatherBase, kDefaultGeocodeBase,
                    kDefaultPhotoBase};
  override_from_env(config.service_base, "HM_SERVICE_BASE");
  override_from_env(config.weather_base, "HM_WEATHER_BASE");
  override_from_env(config.geocode_base, "HM_GEOCODE_BASE");
  override_from_env(config.photo_base, "HM_PHOTO_BASE");

  if (per_user_folder) {
    std::ifstream in(*per_user_folder / "config.json", std::ios::binary);
    if (in) {
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      auto read = read_json(text);
      const Json file = read ? std::move(read).value() : Json();
      override_from_file(config.service_base, file, "service_base");
      override_from_file(config.weather_base, file, "weather_base");
      override_from_file(config.geocode_base, file, "geocode_base");
      override_from_file(config.photo_base, file, "photo_base");
    }
  }
  config.service_base = normalize_service_base(config.service_base);
  config.weather_base = trim_trailing_slashes(config.weather_base);
  config.geocode_base = trim_trailing_slashes(config.geocode_base);
  config.photo_base = trim_trailing_slashes(config.photo_base);
  return config;
}

}  // namespace hm
