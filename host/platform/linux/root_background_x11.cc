#include "platform/linux/root_background_x11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/linux/x11_connection.h"

namespace hm {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// The picture scaled to cover width × height and cropped to it around its centre.
Pixbuf cover(const std::filesystem::path& picture, int width, int height) {
  GError* error = nullptr;
  Pixbuf source(gdk_pixbuf_new_from_file(picture.c_str(), &error));
  if (error != nullptr) g_error_free(error);
  if (!source) return nullptr;
  Pixbuf upright(gdk_pixbuf_apply_embedded_orientation(source.get()));
  if (!upright) return nullptr;
  const int w = gdk_pixbuf_get_width(upright.get());
  const int h = gdk_pixbuf_get_height(upright.get());
  if (w <= 0 || h <= 0) return nullptr;
  const double scale = std::max(static_cast<double>(width) / w, static_cast<double>(height) / h);
  const int scaled_w = std::max(width, static_cast<int>(std::ceil(w * scale)));
  const int scaled_h = std::max(height, static_cast<int>(std::ceil(h * scale)));
  Pixbuf scaled(gdk_pixbuf_scale_simple(upright.get(), scaled_w, scaled_h, GDK_INTERP_BILINEAR));
  if (!scaled) return nullptr;
  Pixbuf cropped(gdk_pixbuf_new_subpixbuf(scaled.get(), (scaled_w - width) / 2,
                                          (scaled_h - height) / 2, width, height));
  return cropped;
}

// The bit shift of the lowest set bit of a channel mask.
int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

unsigned long channel(unsigned value, unsigned long mask) {
  const int shift = shift_of(mask);
  const unsigned long max = mask >> shift;
  return ((value * max + 127) / 255) << shift;
}

// Frees what an earlier painter kept alive for its root picture: by the convention, only when
// both properties still name its pixmap (else a live program owns the background).
void free_earlier_picture(Display* d, Window root, Atom rootpmap, Atom esetroot) {
  auto kept = x11::first_long(x11::read_property(d, root, esetroot, XA_PIXMAP, 1));
  auto shown = x11::first_long(x11::read_property(d, root, rootpmap, XA_PIXMAP, 1));
  if (kept && shown && *kept == *shown && *kept != None) XKillClient(d, *kept);
}

}  // namespace

bool paint_root_background(const std::filesystem::path& picture, const std::string& display_name) {
  auto x = x11::Connection::open(display_name);
  if (!x) return false;
  Display* d = x->display();
  const int screen = DefaultScreen(d);
  const Window root = x->root();
  const int width = DisplayWidth(d, screen);
  const int height = DisplayHeight(d, screen);
  const int depth = DefaultDepth(d, screen);
  Visual* visual = DefaultVisual(d, screen);
  if (visual->c_class != TrueColor || depth < 15) return false;

  Pixbuf pixels = cover(picture, width, height);
  if (!pixels) return false;
  const int stride = gdk_pixbuf_get_rowstride(pixels.get());
  const int channels = gdk_pixbuf_get_n_channels(pixels.get());
  const guchar* source = gdk_pixbuf_read_pixels(pixels.get());

  // Xlib frees the image's data with the image; XDestroyImage below takes it over.
  auto* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(width) * height * 4));
  if (data == nullptr) return false;
  XImage* image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (image == nullptr) {
    std::free(data);
    return false;
  }
  for (int row = 0; row < height; ++row) {
    const guchar* p = source + static_cast<std::ptrdiff_t>(row) * stride;
    for (int col = 0; col < width; ++col, p += channels) {
      // Transparent parts lie on white, as the picture would on paper.
      unsigned r = p[0], g = p[1], b = p[2];
      if (channels == 4) {
        const unsigned a = p[3];
        r = (r * a + 255 * (255 - a)) / 255;
        g = (g * a + 255 * (255 - a)) / 255;
        b = (b * a + 255 * (255 - a)) / 255;
      }
      XPutPixel(image, col, row,
                channel(r, visual->red_mask) | channel(g, visual->green_mask) |
                    channel(b, visual->blue_mask));
    }
  }

  const Atom rootpmap = x->atom("_XROOTPMAP_ID");
  const Atom esetroot = x->atom("ESETROOT_PMAP_ID");
  XGrabServer(d);
  free_earlier_picture(d, root, rootpmap, esetroot);
  const Pixmap pixmap = XCreatePixmap(d, root, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), static_cast<unsigned>(depth));
  GC gc = XCreateGC(d, pixmap, 0, nullptr);
  XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  XFreeGC(d, gc);
  XDestroyImage(image);
  const unsigned long id = pixmap;
  for (Atom name : {rootpmap, esetroot}) {
    XChangeProperty(d, root, name, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
  }
  XSetWindowBackgroundPixmap(d, root, pixmap);
  XClearWindow(d, root);
  XSetCloseDownMode(d, RetainPermanent);
  XUngrabServer(d);
  XSync(d, False);
  return !x->lost();
}

}  // namespace hm
