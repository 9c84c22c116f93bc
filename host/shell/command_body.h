#pragma once

// Reading what a page sends the host, for both transports: the same depth-bounded reader and the
// same failures, which the page receives as the command's failure.

#include <string_view>

#include "core/json_reader.h"

namespace hm {

inline constexpr const char* kRequestTooDeep = "请求嵌套太深（最多 256 层）";
inline constexpr const char* kBodyNotObject = "请求体必须是 JSON 对象";

// The arguments object of a serve-mode POST body; an empty body is {}.
Result<Json> read_command_body(std::string_view body);

// Any JSON text a page sent, with kRequestTooDeep for one nested too deep and `invalid` for one
// that is not JSON.
Result<Json> read_request_json(std::string_view text, const char* invalid);

}  // namespace hm
