#pragma once

#include <filesystem>
#include <string>

namespace hm {

// Paints `picture` (any format gdk-pixbuf reads) as the background of the X root window: scaled
// to cover the whole screen, centred, the overflow cropped. The pixmap outlives this call (its
// connection closes with RetainPermanent) and is named in _XROOTPMAP_ID and ESETROOT_PMAP_ID, as
// desktop-less window managers and terminals expect; the pixmap of an earlier painter that used
// the same convention is freed. This is what a desktop without a background service shows. True
// when the picture was decoded and painted. An empty `display_name` means DISPLAY.
bool paint_root_background(const std::filesystem::path& picture,
                           const std::string& display_name = {});

}  // namespace hm
