#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace hm {

// One UI file carried inside the executable; `path` starts with "/" ("/index.html").
struct EmbeddedAsset {
  const char* path;
  const unsigned char* data;
  std::size_t size;
};

std::span<const EmbeddedAsset> embedded_assets();

// Finds an asset by its request path; "/" means "/index.html", "/favicon.ico" the program's icon.
std::optional<EmbeddedAsset> find_asset(std::string_view path);

// The content type for a file name, by its extension.
std::string_view mime_type_for(std::string_view path);

}  // namespace hm
