#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/idle_monitor.h"

namespace hm::desktop {

// Whether someone is at the computer, and which of our windows is in front: what decides whether
// the pages move (the desk scene while its window is in front and the user is present, the pet
// while the user is present) or rest.
struct PresenceState {
  // Input within the away span (by the session's idle back end or in our own windows), and the
  // screen not locked.
  bool present = true;
  // The label of our window that has the keyboard focus; nothing when another program's has.
  std::optional<std::string> front;

  bool operator==(const PresenceState&) const = default;
};

// {"present": true, "front": "main"} (front null when none of ours is in front).
nlohmann::ordered_json presence_json(const PresenceState& state);

struct PresenceOptions {
  // No input for this long counts as away.
  std::chrono::milliseconds away_after{60'000};
  // While away, how often a back end that can only be asked is asked again whether input came
  // back (input in our own windows is seen at once).
  std::chrono::milliseconds away_look{2'000};
};

// One source of "someone is here" for the host and the pages. Where the idle back end can watch
// (an alarm on the X server's idle counter), the server tells of the changes, and the back end is
// asked only once at the end of each span the user is present, in case the alarm was missed (seen
// under load): found away then, a new watch is started; else the back end is asked once when the
// away span could have ended and, while away, every `away_look`. Input that our own windows see
// counts at once, also where the back end tells nothing. Every call, and `changed`, on the owner's
// thread (the GUI's main loop).
class Presence {
 public:
  // Runs a task on the owner's thread after a delay; safe to call from any thread.
  using Later = std::function<void(std::chrono::milliseconds, std::function<void()>)>;
  using Changed = std::function<void(const PresenceState&)>;

  Presence(IdleMonitor& idle, const Clock& clock, Later later, PresenceOptions options,
           Changed changed);
  ~Presence();
  Presence(const Presence&) = delete;
  Presence& operator=(const Presence&) = delete;

  // Starts the watch, or the first look; present until told otherwise.
  void start();
  // Input in one of our windows.
  void input_seen();
  // Our window that has the focus now, or nothing.
  void set_front(std::optional<std::string> label);

  const PresenceState& state() const { return state_; }
  // True when the back end tells of changes itself (only the looks that check it are scheduled).
  bool watching() const { return watch_ != nullptr; }

 private:
  using Time = std::chrono::steady_clock::time_point;

  void look();
  void check_watch(const IdleReading& reading);
  void start_watch();
  void schedule_look(std::chrono::milliseconds delay);
  void on_watch(bool idle);
  void update(PresenceState next);

  IdleMonitor& idle_;
  const Clock& clock_;
  Later later_;
  PresenceOptions options_;
  Changed changed_;
  PresenceState state_;
  Time last_input_;
  // Tasks handed to `later_` hold a weak reference: they do nothing once this object is gone.
  std::shared_ptr<Presence*> self_;
  // Each scheduled look carries a number; only the newest does anything.
  std::uint64_t look_number_ = 0;
  bool look_pending_ = false;
  std::unique_ptr<IdleWatch> watch_;
};

}  // namespace hm::desktop
