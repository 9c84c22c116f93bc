// The ext-idle-notify monitor against a compositor of the test's own: a Wayland server on a
// socket of its own that offers a seat and ext_idle_notifier_v1, and sends the idle and resume
// events when the test (the input source) says so.
#include "platform/linux/wayland/idle_monitor_wayland.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "ext-idle-notify-v1-server-protocol.h"
#include "x_session.h"

namespace hm {
namespace {

using namespace std::chrono_literals;
using testing::wait_until;

class FakeIdleCompositor {
 public:
  explicit FakeIdleCompositor(bool offers_notifier = true)
      : socket_(
            std::filesystem::temp_directory_path() /
            ("hm-idle-compositor-" + std::to_string(getpid()) + "-" + std::to_string(count_++))) {
    display_ = wl_display_create();
    std::filesystem::remove(socket_);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0 || wl_display_add_socket_fd(display_, fd) != 0) {
      throw std::runtime_error("cannot listen on " + socket_.string());
    }
    wl_global_create(display_, &wl_seat_interface, 1, this, &FakeIdleCompositor::bind_seat);
    if (offers_notifier) {
      wl_global_create(display_, &ext_idle_notifier_v1_interface, 1, this,
                       &FakeIdleCompositor::bind_notifier);
    }
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wake_source_ = wl_event_loop_add_fd(wl_display_get_event_loop(display_), wake_,
                                        WL_EVENT_READABLE, &FakeIdleCompositor::on_wake, this);
    thread_ = std::thread([this] { wl_display_run(display_); });
  }

  ~FakeIdleCompositor() {
    run([this] { wl_display_terminate(display_); });
    thread_.join();
    wl_event_source_remove(wake_source_);
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
    close(wake_);
    std::filesystem::remove(socket_);
  }

  std::string socket() const { return socket_.string(); }

  // The input source: the seat has been idle / input resumed.
  void idle() {
    run([this] {
      for (wl_resource* n : notifications_) ext_idle_notification_v1_send_idled(n);
    });
  }
  void resume() {
    run([this] {
      for (wl_resource* n : notifications_) ext_idle_notification_v1_send_resumed(n);
    });
  }
  std::vector<std::uint32_t> timeouts() {
    std::vector<std::uint32_t> out;
    run([&] { out = timeouts_; });
    return out;
  }

 private:
  // Runs `job` on the server's thread, flushes, and returns once it has run.
  void run(std::function<void()> job) {
    std::promise<void> done;
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back([&] {
        job();
        wl_display_flush_clients(display_);
        done.set_value();
      });
    }
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
    done.get_future().wait();
  }

  static int on_wake(int fd, std::uint32_t, void* data) {
    std::uint64_t count = 0;
    (void)!read(fd, &count, sizeof count);
    auto* self = static_cast<FakeIdleCompositor*>(data);
    std::vector<std::function<void()>> jobs;
    {
      std::lock_guard lock(self->mutex_);
      jobs.swap(self->jobs_);
    }
    for (auto& job : jobs) job();
    return 0;
  }

  static void bind_seat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    static const struct wl_seat_interface seat = {
        [](wl_client*, wl_resource*, std::uint32_t) {},
        [](wl_client*, wl_resource*, std::uint32_t) {},
        [](wl_client*, wl_resource*, std::uint32_t) {},
        [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
    };
    wl_resource* resource = wl_resource_create(client, &wl_seat_interface, version, id);
    wl_resource_set_implementation(resource, &seat, nullptr, nullptr);
  }

  static void bind_notifier(wl_client* client, void* data, std::uint32_t version,
                            std::uint32_t id) {
    static const struct ext_idle_notifier_v1_interface notifier = {
        [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
        [](wl_client* c, wl_resource* r, std::uint32_t id, std::uint32_t timeout, wl_resource*) {
          auto* self = static_cast<FakeIdleCompositor*>(wl_resource_get_user_data(r));
          static const struct ext_idle_notification_v1_interface notification = {
              [](wl_client*, wl_resource* n) { wl_resource_destroy(n); }};
          wl_resource* n = wl_resource_create(c, &ext_idle_notification_v1_interface, 1, id);
          wl_resource_set_implementation(n, &notification, self, [](wl_resource* gone) {
            auto* owner = static_cast<FakeIdleCompositor*>(wl_resource_get_user_data(gone));
            std::erase(owner->notifications_, gone);
          });
          self->notifications_.push_back(n);
          self->timeouts_.push_back(timeout);
        },
    };
    wl_resource* resource =
        wl_resource_create(client, &ext_idle_notifier_v1_interface, version, id);
    wl_resource_set_implementation(resource, &notifier, data, nullptr);
  }

  static inline std::atomic<int> count_{0};
  std::filesystem::path socket_;
  wl_display* display_ = nullptr;
  int wake_ = -1;
  wl_event_source* wake_source_ = nullptr;
  std::mutex mutex_;  // guards jobs_
  std::vector<std::function<void()>> jobs_;
  // Server thread only.
  std::vector<wl_resource*> notifications_;
  std::vector<std::uint32_t> timeouts_;
  std::thread thread_;
};

TEST(WaylandIdleMonitor, CountsFromTheIdleEventUntilInputResumes) {
  FakeIdleCompositor compositor;
  auto monitor = WaylandIdleMonitor::connect(compositor.socket(), 300ms);
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->backend(), "ext-idle-notify");
  EXPECT_EQ(compositor.timeouts(), std::vector<std::uint32_t>{300});
  EXPECT_EQ(monitor->read(), (IdleReading{0ms, false}));

  // Idle for the notification's 300 ms: the answer starts there and grows.
  compositor.idle();
  ASSERT_TRUE(wait_until([&] { return monitor->read().since_input >= 300ms; }, 10s));
  const auto first = *monitor->read().since_input;
  EXPECT_TRUE(wait_until([&] { return *monitor->read().since_input > first; }, 10s));

  compositor.resume();
  EXPECT_TRUE(wait_until([&] { return monitor->read().since_input == 0ms; }, 10s));
}

TEST(WaylandIdleMonitor, NeedsTheNotifierAndKnowsNothingOnceTheCompositorIsGone) {
  {
    FakeIdleCompositor without(false);
    EXPECT_EQ(WaylandIdleMonitor::connect(without.socket()), nullptr);
  }
  auto compositor = std::make_unique<FakeIdleCompositor>();
  auto monitor = WaylandIdleMonitor::connect(compositor->socket());
  ASSERT_NE(monitor, nullptr);
  compositor.reset();
  EXPECT_TRUE(wait_until([&] { return monitor->read() == IdleReading{}; }, 10s));
}

}  // namespace
}  // namespace hm
