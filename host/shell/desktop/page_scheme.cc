// The pages: every address of the hm:// scheme is answered from the embedded UI (or from
// HM_ASSET_DIR first), with the service addresses filled into the pages that carry them.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "shell/desktop/desktop_rules.h"
#include "shell/desktop/desktop_shell.h"
#include "shell/embedded_assets.h"
#include "shell/page_config.h"

namespace hm::desktop {

namespace {

// A request path inside `root`, or nothing when it would leave it.
std::optional<std::filesystem::path> path_inside(const std::filesystem::path& root,
                                                 std::string_view request_path) {
  std::filesystem::path relative = std::filesystem::path(request_path).relative_path();
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  return root / relative;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

void DesktopShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<DesktopShell*>(self)->serve(request);
}

// Every request is answered from its own request object, synchronously.
void DesktopShell::serve(WebKitURISchemeRequest* request) {
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string path = raw_path != nullptr && *raw_path != '\0' ? raw_path : "/";
  if (path == "/") path = "/index.html";

  GInputStream* stream = nullptr;
  gint64 size = 0;
  auto stream_text = [&stream, &size](const std::string& text) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    size = static_cast<gint64>(text.size());
    stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
  };
  if (asset_dir_) {
    if (auto file = path_inside(*asset_dir_, path);
        file && std::filesystem::is_regular_file(*file)) {
      if (auto text = read_whole_file(*file)) {
        stream_text(is_config_page(path) ? page_with_config(*text, app_.config()) : *text);
      }
    }
  }
  if (stream == nullptr) {
    if (auto asset = find_asset(path)) {
      if (is_config_page(path)) {
        stream_text(page_with_config(
            std::string_view(reinterpret_cast<const char*>(asset->data), asset->size),
            app_.config()));
      } else {
        size = static_cast<gint64>(asset->size);
        stream = g_memory_input_stream_new_from_data(asset->data, size, nullptr);
      }
    }
  }
  if (stream == nullptr) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(mime_type_for(path)).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace hm::desktop
