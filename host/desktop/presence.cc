#include "desktop/presence.h"

#include <algorithm>
#include <utility>

namespace hm::desktop {

using std::chrono::milliseconds;

nlohmann::ordered_json presence_json(const PresenceState& state) {
  nlohmann::ordered_json json;
  json["present"] = state.present;
  json["front"] = state.front ? nlohmann::ordered_json(*state.front) : nlohmann::ordered_json();
  return json;
}

Presence::Presence(IdleMonitor& idle, const Clock& clock, Later later, PresenceOptions options,
                   Changed changed)
    : idle_(idle),
      clock_(clock),
      later_(std::move(later)),
      options_(options),
      changed_(std::move(changed)),
      last_input_(clock.monotonic()),
      self_(std::make_shared<Presence*>(this)) {}

// The watch goes first: its thread may be handing over a change at this moment.
Presence::~Presence() {
  watch_.reset();
  self_.reset();
}

void Presence::start() {
  last_input_ = clock_.monotonic();
  start_watch();
  schedule_look(options_.away_after);
}

void Presence::start_watch() {
  std::weak_ptr<Presence*> self = self_;
  watch_ = idle_.watch(options_.away_after, [later = later_, self](bool idle) {
    later(milliseconds(0), [self, idle] {
      if (auto alive = self.lock()) (*alive)->on_watch(idle);
    });
  });
}

void Presence::input_seen() {
  last_input_ = clock_.monotonic();
  if (!state_.present) {
    PresenceState next = state_;
    next.present = true;
    update(std::move(next));
  }
  // Asked when the away span could end; a look already waiting finds the newer input then.
  if (!look_pending_) schedule_look(options_.away_after);
}

void Presence::set_front(std::optional<std::string> label) {
  PresenceState next = state_;
  next.front = std::move(label);
  update(std::move(next));
}

void Presence::on_watch(bool idle) {
  PresenceState next = state_;
  // Input our windows saw after the watch's news still counts.
  next.present = !idle || clock_.monotonic() - last_input_ < options_.away_after;
  update(std::move(next));
  if (state_.present && !look_pending_) schedule_look(options_.away_after);
}

void Presence::schedule_look(milliseconds delay) {
  const std::uint64_t number = ++look_number_;
  look_pending_ = true;
  std::weak_ptr<Presence*> self = self_;
  later_(std::max(delay, milliseconds(1)), [self, number] {
    auto alive = self.lock();
    if (!alive || (*alive)->look_number_ != number) return;
    (*alive)->look_pending_ = false;
    (*alive)->look();
  });
}

void Presence::look() {
  const IdleReading reading = idle_.read();
  if (watch_) {
    check_watch(reading);
    return;
  }
  const Time now = clock_.monotonic();
  if (reading.since_input) {
    last_input_ = std::max(last_input_, now - *reading.since_input);
  }
  const auto quiet = std::chrono::duration_cast<milliseconds>(now - last_input_);
  PresenceState next = state_;
  next.present = !reading.locked && quiet < options_.away_after;
  update(next);
  if (next.present) {
    schedule_look(options_.away_after - quiet);
  } else if (reading.since_input) {
    // Only a back end that knows the input time can tell of input in other programs.
    schedule_look(options_.away_look);
  }
}

// With a watch: the end of a present span. A back end that cannot say when the last input was
// gives nothing to check the watch against.
void Presence::check_watch(const IdleReading& reading) {
  if (!state_.present || !reading.since_input) return;
  const Time now = clock_.monotonic();
  last_input_ = std::max(last_input_, now - *reading.since_input);
  const auto quiet = std::chrono::duration_cast<milliseconds>(now - last_input_);
  if (!reading.locked && quiet < options_.away_after) {
    schedule_look(options_.away_after - quiet);
    return;
  }
  // Away, and the watch did not tell: its alarm was missed. A new one starts from the state now.
  PresenceState next = state_;
  next.present = false;
  update(std::move(next));
  watch_.reset();
  start_watch();
}

void Presence::update(PresenceState next) {
  if (next == state_) return;
  state_ = std::move(next);
  if (changed_) changed_(state_);
}

}  // namespace hm::desktop
