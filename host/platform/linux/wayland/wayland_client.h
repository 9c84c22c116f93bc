#pragma once

// A Wayland connection of the host's own, for the back ends' .cc files only: the header brings
// libwayland's types.

#include <wayland-client.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace hm::wayland {

// One connection to a compositor and the thread that reads its events. Set-up (binding globals,
// creating objects, round trips) happens on the caller's thread before `start`; from then on
// every event handler runs on the connection's thread with `mutex()` held, and other threads
// read what the handlers keep under the same mutex. A compositor that goes away ends the thread
// and turns `lost()` true; the owner connects anew.
class Client {
 public:
  // `socket` names the compositor's socket (a name in XDG_RUNTIME_DIR, or a path); empty means
  // WAYLAND_DISPLAY. Does one round trip to learn the globals. Nothing when no compositor answers.
  static std::unique_ptr<Client> connect(const std::string& socket = {});
  ~Client();  // stops, then disconnects
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  wl_display* display() const { return display_; }

  struct Global {
    std::uint32_t name = 0;
    std::uint32_t version = 0;
  };
  // The global the compositor announced for `interface`; nothing when it offers none.
  std::optional<Global> global(std::string_view interface) const;
  // Binds the global of `type` at the lower of its version and `max_version`; null when the
  // compositor offers none. Before `start` only.
  void* bind(const wl_interface& type, std::uint32_t max_version);

  // A round trip on the caller's thread; before `start` only. False when the connection broke.
  bool roundtrip();
  // Starts the event thread.
  void start();
  // Ends the event thread (the destructor does too); destroy the proxies after this.
  void stop();

  std::mutex& mutex() { return mutex_; }
  bool lost() const { return lost_.load(); }

  // After `start`: waits until every event the compositor sent before this call was handled.
  // False when the connection is lost or `timeout` passed first.
  bool sync(std::chrono::milliseconds timeout);

 private:
  Client() = default;
  void run();
  static void on_global(void* data, wl_registry* registry, std::uint32_t name,
                        const char* interface, std::uint32_t version);
  static void on_global_remove(void* data, wl_registry* registry, std::uint32_t name);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  std::map<std::string, Global, std::less<>> globals_;  // set-up thread only, then read-only
  std::mutex mutex_;
  std::condition_variable synced_;
  std::uint64_t syncs_done_ = 0;                         // guarded by mutex_
  std::uint64_t syncs_asked_ = 0;                        // guarded by mutex_
  std::map<wl_callback*, std::uint64_t> pending_syncs_;  // guarded by mutex_
  std::atomic<bool> lost_{false};
  int wake_fd_ = -1;
  std::thread thread_;
};

}  // namespace hm::wayland
