#include "core/event_bus.h"

#include <vector>

namespace hm {

std::uint64_t EventBus::subscribe(Sink sink) {
  std::lock_guard lock(mutex_);
  std::uint64_t id = next_id_++;
  sinks_.emplace(id, std::move(sink));
  return id;
}

void EventBus::unsubscribe(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  sinks_.erase(id);
}

void EventBus::broadcast(const std::string& name, const nlohmann::ordered_json& payload) {
  std::vector<Sink> copy;
  {
    std::lock_guard lock(mutex_);
    copy.reserve(sinks_.size());
    for (const auto& [id, sink] : sinks_) copy.push_back(sink);
  }
  for (const auto& sink : copy) sink(name, payload);
}

}  // namespace hm
