#pragma once

// The service addresses reach the UI inside the page the host serves, not as a script of their
// own: a page of another origin may include any script, but it cannot read this program's HTML.

#include <string>
#include <string_view>

#include "core/config.h"

namespace hm {

// Where index.html takes the addresses: an empty JSON data block that the host fills. In browser
// mode without a host it stays empty and the UI uses its defaults.
inline constexpr std::string_view kConfigBlock =
    R"(<script type="application/json" id="hm-config"></script>)";

// The page with its data block holding the addresses as JSON, in which "<", ">" and "&" are
// escaped so that no address can end the block. A page without the block comes back unchanged.
std::string page_with_config(std::string_view html, const HostConfig& config);

// Whether a request path names the page that carries the block.
bool is_config_page(std::string_view path);

}  // namespace hm
