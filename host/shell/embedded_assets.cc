#include "shell/embedded_assets.h"

#include <string>

namespace hm {

std::optional<EmbeddedAsset> find_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  // Browsers ask for the site icon at this fixed address whatever the page names.
  if (path == "/favicon.ico") path = "/favicon.svg";
  for (const auto& asset : embedded_assets()) {
    if (path == asset.path) return asset;
  }
  return std::nullopt;
}

std::string_view mime_type_for(std::string_view path) {
  auto dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? "" : path.substr(dot + 1);
  struct Entry {
    std::string_view ext, type;
  };
  static constexpr Entry kTypes[] = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"gif", "image/gif"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"txt", "text/plain; charset=utf-8"},
      {"map", "application/json"},
  };
  for (const auto& entry : kTypes) {
    if (entry.ext == ext) return entry.type;
  }
  return "application/octet-stream";
}

}  // namespace hm
