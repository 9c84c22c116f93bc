#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/result.h"

namespace hm::net {

inline constexpr std::chrono::milliseconds kRelayTimeLimit{20000};

struct RelayRequest {
  std::string url;
  std::optional<std::string> method;
  std::optional<std::string> body;
  std::optional<std::string> token;
};

// Performs the request and answers {"status", "body"} for every HTTP status, `body` being the
// reply decoded as JSON or null. Only a request that cannot be carried out fails, with
// "网络连接失败：" and the transport's text. Keeps no state between calls.
Result<nlohmann::ordered_json> relay_request(
    const RelayRequest& request, std::chrono::milliseconds time_limit = kRelayTimeLimit);

}  // namespace hm::net
