#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace hm {

// Host-to-UI broadcast. Each sink belongs to one window or connection and must only queue the
// event (never block), so broadcasting never waits for a UI.
class EventBus {
 public:
  using Sink = std::function<void(const std::string& name, const nlohmann::ordered_json& payload)>;

  std::uint64_t subscribe(Sink sink);
  void unsubscribe(std::uint64_t id);
  // Delivers to every sink. Holds mutex_ only while copying the sink list.
  void broadcast(const std::string& name, const nlohmann::ordered_json& payload = nullptr);

 private:
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Sink> sinks_;
};

}  // namespace hm
