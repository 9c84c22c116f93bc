#pragma once

// The service's reply: an HTTP status and the body {code, msg, data}. code 1 is success, 401 means
// "not signed in", anything else a failure whose msg the program shows to the user as it stands.

#include <nlohmann/json.hpp>
#include <string>

namespace hm::sync {

using Json = nlohmann::ordered_json;

struct Reply {
  int status = 200;
  Json body;
};

inline Reply success(Json data = nullptr) {
  return Reply{200, Json{{"code", 1}, {"msg", "ok"}, {"data", std::move(data)}}};
}

// `status` is the HTTP status; the body's code is 401 for 401 and 0 otherwise.
inline Reply failure(int status, const std::string& msg) {
  return Reply{status, Json{{"code", status == 401 ? 401 : 0}, {"msg", msg}, {"data", nullptr}}};
}

inline constexpr const char* kStoreTrouble = "服务暂时不可用，请稍后再试";

}  // namespace hm::sync
