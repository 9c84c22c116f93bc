// A Wayland client with one xdg-shell window of a chosen app id and title, for the probe tests:
//   hm_wayland_window APP_ID TITLE READY_FILE
// Makes READY_FILE once the compositor has configured the window and it holds a buffer, then
// stays until it is killed.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "xdg-shell-client-protocol.h"

namespace {

struct Window {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  bool configured = false;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t) {
  auto* w = static_cast<Window*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    w->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    w->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    w->wm_base =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  }
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}

wl_buffer* make_buffer(wl_shm* shm, int width, int height) {
  const int stride = width * 4;
  const int size = stride * height;
  const int fd = memfd_create("hm-wayland-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return nullptr;
  std::memset(pixels, 0x7f, size);
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hm_wayland_window APP_ID TITLE READY_FILE\n");
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  Window w;
  wl_registry* registry = wl_display_get_registry(display);
  static const wl_registry_listener registry_listener = {on_global, on_global_remove};
  wl_registry_add_listener(registry, &registry_listener, &w);
  wl_display_roundtrip(display);
  if (w.compositor == nullptr || w.shm == nullptr || w.wm_base == nullptr) return 1;

  static const xdg_wm_base_listener wm_base_listener = {
      [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};
  xdg_wm_base_add_listener(w.wm_base, &wm_base_listener, nullptr);
  wl_surface* surface = wl_compositor_create_surface(w.compositor);
  xdg_surface* xsurface = xdg_wm_base_get_xdg_surface(w.wm_base, surface);
  static const xdg_surface_listener surface_listener = {
      [](void* data, xdg_surface* s, std::uint32_t serial) {
        xdg_surface_ack_configure(s, serial);
        static_cast<Window*>(data)->configured = true;
      }};
  xdg_surface_add_listener(xsurface, &surface_listener, &w);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(xsurface);
  static const xdg_toplevel_listener toplevel_listener = {
      [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
      [](void*, xdg_toplevel*) { _exit(0); },
      [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
      [](void*, xdg_toplevel*, wl_array*) {},
  };
  xdg_toplevel_add_listener(toplevel, &toplevel_listener, nullptr);
  xdg_toplevel_set_app_id(toplevel, argv[1]);
  xdg_toplevel_set_title(toplevel, argv[2]);
  wl_surface_commit(surface);
  while (!w.configured) {
    if (wl_display_dispatch(display) < 0) return 1;
  }
  wl_buffer* buffer = make_buffer(w.shm, 320, 240);
  if (buffer == nullptr) return 1;
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_commit(surface);
  wl_display_roundtrip(display);
  std::ofstream(argv[3]) << "ready\n";
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
