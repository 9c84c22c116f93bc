#include "shell/page_config.h"

#include "core/json_reader.h"

namespace hm {

namespace {

std::string config_json(const HostConfig& config) {
  const Json value{{"serviceBase", config.service_base},
                   {"weatherBase", config.weather_base},
                   {"geocodeBase", config.geocode_base},
                   {"photoBase", config.photo_base}};
  const std::string text =
      value.dump(-1, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Only inside strings in JSON text, where the escape means the same character.
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string page_with_config(std::string_view html, const HostConfig& config) {
  const auto at = html.find(kConfigBlock);
  if (at == std::string_view::npos) return std::string(html);
  constexpr std::string_view kClose = "</script>";
  const std::string_view open = kConfigBlock.substr(0, kConfigBlock.size() - kClose.size());
  std::string page;
  page.reserve(html.size() + 256);
  page += html.substr(0, at);
  page += open;
  page += config_json(config);
  page += kClose;
  page += html.substr(at + kConfigBlock.size());
  return page;
}

bool is_config_page(std::string_view path) { return path == "/" || path == "/index.html"; }

}  // namespace hm
