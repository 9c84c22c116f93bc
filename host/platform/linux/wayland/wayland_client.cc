#include "platform/linux/wayland/wayland_client.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace hm::wayland {

std::unique_ptr<Client> Client::connect(const std::string& socket) {
  wl_display* display = wl_display_connect(socket.empty() ? nullptr : socket.c_str());
  if (display == nullptr) return nullptr;
  std::unique_ptr<Client> client(new Client);
  client->display_ = display;
  client->registry_ = wl_display_get_registry(display);
  static const wl_registry_listener listener = {&Client::on_global, &Client::on_global_remove};
  wl_registry_add_listener(client->registry_, &listener, client.get());
  if (!client->roundtrip()) return nullptr;
  return client;
}

void Client::stop() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  (void)!write(wake_fd_, &one, sizeof one);
  thread_.join();
}

Client::~Client() {
  stop();
  if (wake_fd_ >= 0) close(wake_fd_);
  for (auto& [callback, ticket] : pending_syncs_) wl_callback_destroy(callback);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
}

void Client::on_global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
  static_cast<Client*>(data)->globals_[interface] = Global{name, version};
}

void Client::on_global_remove(void*, wl_registry*, std::uint32_t) {}

std::optional<Client::Global> Client::global(std::string_view interface) const {
  auto it = globals_.find(interface);
  if (it == globals_.end()) return std::nullopt;
  return it->second;
}

void* Client::bind(const wl_interface& type, std::uint32_t max_version) {
  auto found = global(type.name);
  if (!found) return nullptr;
  return wl_registry_bind(registry_, found->name, &type, std::min(found->version, max_version));
}

bool Client::roundtrip() {
  if (wl_display_roundtrip(display_) < 0) {
    lost_.store(true);
    return false;
  }
  return true;
}

void Client::start() {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { run(); });
}

void Client::run() {
  const int fd = wl_display_get_fd(display_);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) break;
      }
    }
    wl_display_flush(display_);
    pollfd ready[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (poll(ready, 2, -1) < 0 || (ready[1].revents & POLLIN) != 0) {
      wl_display_cancel_read(display_);
      break;
    }
    if ((ready[0].revents & POLLIN) != 0) {
      if (wl_display_read_events(display_) < 0) break;
    } else {
      wl_display_cancel_read(display_);
      if ((ready[0].revents & (POLLHUP | POLLERR)) != 0) break;
    }
    std::lock_guard lock(mutex_);
    if (wl_display_dispatch_pending(display_) < 0) break;
  }
  std::lock_guard lock(mutex_);
  lost_.store(true);
  synced_.notify_all();
}

bool Client::sync(std::chrono::milliseconds timeout) {
  static const wl_callback_listener listener = {
      [](void* data, wl_callback* callback, std::uint32_t) {
        // Runs on the event thread with mutex_ held.
        auto* client = static_cast<Client*>(data);
        auto it = client->pending_syncs_.find(callback);
        if (it != client->pending_syncs_.end()) {
          client->syncs_done_ = std::max(client->syncs_done_, it->second);
          client->pending_syncs_.erase(it);
        }
        client->synced_.notify_all();
        wl_callback_destroy(callback);
      }};
  std::unique_lock lock(mutex_);
  if (lost_.load()) return false;
  // Made under the mutex: the event thread dispatches only while holding it, so the answer
  // cannot be handled before its listener is set.
  const std::uint64_t ticket = ++syncs_asked_;
  wl_callback* callback = wl_display_sync(display_);
  pending_syncs_[callback] = ticket;
  wl_callback_add_listener(callback, &listener, this);
  wl_display_flush(display_);
  return synced_.wait_for(lock, timeout, [&] { return syncs_done_ >= ticket || lost_.load(); }) &&
         !lost_.load();
}

}  // namespace hm::wayland
