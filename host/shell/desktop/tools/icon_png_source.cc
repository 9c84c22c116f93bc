// Build-time tool: renders the application icon's SVG to a PNG of the given size and writes it
// as a C++ source holding the PNG's bytes, so the running program decodes a PNG and never loads
// an SVG renderer for its window icon.
//   hm_icon_png_source ICON.svg SIZE OUT.cc
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hm_icon_png_source ICON.svg SIZE OUT.cc\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  GError* error = nullptr;
  std::unique_ptr<GdkPixbuf, Unref> pixbuf(
      gdk_pixbuf_new_from_file_at_size(argv[1], size, size, &error));
  if (!pixbuf) {
    std::fprintf(stderr, "hm_icon_png_source: %s: %s\n", argv[1],
                 error != nullptr ? error->message : "cannot render");
    if (error != nullptr) g_error_free(error);
    return 1;
  }
  gchar* png = nullptr;
  gsize length = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &png, &length, "png", &error, nullptr)) {
    std::fprintf(stderr, "hm_icon_png_source: %s\n", error != nullptr ? error->message : "no PNG");
    if (error != nullptr) g_error_free(error);
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << "// Generated from the application icon's SVG at build time.\n"
         "#include <cstddef>\n"
         "namespace hm::desktop {\n"
         "extern const unsigned char kIconPng[];\n"
         "extern const std::size_t kIconPngSize;\n"
         "const unsigned char kIconPng[] = {";
  for (gsize i = 0; i < length; ++i) {
    if (i % 16 == 0) out << "\n   ";
    out << ' ' << static_cast<unsigned>(static_cast<unsigned char>(png[i])) << ',';
  }
  out << "\n};\nconst std::size_t kIconPngSize = sizeof kIconPng;\n}  // namespace hm::desktop\n";
  g_free(png);
  out.close();
  if (!out) {
    std::fprintf(stderr, "hm_icon_png_source: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
