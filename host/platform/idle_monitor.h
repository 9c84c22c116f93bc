#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace hm {

// What the session says about the user's input, in one look.
struct IdleReading {
  // How long since the last keyboard or pointer input; nothing where the back end cannot tell.
  // Event-driven back ends answer with the resolution of their timer (0 below it).
  std::optional<std::chrono::milliseconds> since_input;
  // The screen is locked or the screensaver is on.
  bool locked = false;

  bool operator==(const IdleReading&) const = default;
};

// A watch of the user's input started by IdleMonitor::watch; destroying it stops it, waiting for
// a callback that is running at that moment.
class IdleWatch {
 public:
  virtual ~IdleWatch() = default;
};

// Time without input and the screen lock, asked by the activity sampler and by anything else
// that wants to know whether someone is at the computer. Safe to call from any thread; a look
// costs at most a round trip or two to the window system or the session bus, and an
// event-driven back end answers from memory.
class IdleMonitor {
 public:
  virtual ~IdleMonitor() = default;
  // Never throws; a failed look answers an empty reading (nothing known, not locked).
  virtual IdleReading read() = 0;
  // Which back end answers ("x11-screensaver", "mutter", "ext-idle-notify", "screensaver",
  // "win32", "none"), for the diagnostic log and the status the UI shows.
  virtual std::string backend() const = 0;
  // Tells without being asked: `changed(true)` once the user has been without input for
  // `after`, `changed(false)` at the first input after that, on a thread of the watch, until the
  // watch is destroyed (a watch that starts while the user is already idle tells so at once).
  // Nothing where the back end can only be asked: the caller then reads when a change is due.
  virtual std::unique_ptr<IdleWatch> watch(std::chrono::milliseconds /*after*/,
                                           std::function<void(bool idle)> /*changed*/) {
    return nullptr;
  }
};

// Time without input from one monitor and the lock from another: the Linux back ends that know
// only one of the two are paired with the session's screensaver.
class PairedIdleMonitor final : public IdleMonitor {
 public:
  PairedIdleMonitor(std::unique_ptr<IdleMonitor> input, std::unique_ptr<IdleMonitor> lock)
      : input_(std::move(input)), lock_(std::move(lock)) {}

  IdleReading read() override {
    IdleReading reading = input_->read();
    reading.locked = reading.locked || lock_->read().locked;
    return reading;
  }
  std::string backend() const override { return input_->backend() + "+" + lock_->backend(); }
  std::unique_ptr<IdleWatch> watch(std::chrono::milliseconds after,
                                   std::function<void(bool idle)> changed) override {
    return input_->watch(after, std::move(changed));
  }

 private:
  std::unique_ptr<IdleMonitor> input_;
  std::unique_ptr<IdleMonitor> lock_;
};

// The monitor of a session that tells nothing.
class NoIdleMonitor final : public IdleMonitor {
 public:
  IdleReading read() override { return {}; }
  std::string backend() const override { return "none"; }
};

}  // namespace hm
