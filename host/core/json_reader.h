#pragma once

// The one way JSON from outside the process becomes a tree: request bodies of both servers, the
// desktop bridge's messages and the files the host reads back. A value nested deeper than
// kMaxJsonDepth is refused before any tree of it is built, so neither reading nor copying,
// writing out or destroying what was read can exhaust the stack.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.h"

namespace hm {

using Json = nlohmann::ordered_json;

// Arrays and objects inside one another, the outermost counted as 1.
inline constexpr std::size_t kMaxJsonDepth = 256;

// The failure texts of read_json.
inline constexpr const char* kJsonTooDeep = "JSON 嵌套超过 256 层";
inline constexpr const char* kJsonInvalid = "不是有效的 JSON";

// One JSON value with nothing but white space around it. Numbers read as nlohmann's own parser
// reads them (a whole number 0 or above is unsigned, one past 64 bits a double); of a key given
// twice the last value counts. Fails with kJsonTooDeep or kJsonInvalid. Thread-safe.
Result<Json> read_json(std::string_view text);

// The portable reader behind read_json where simdjson is not built in (and its fallback for
// numbers simdjson does not take): nlohmann's iterative parser with a depth check.
Result<Json> read_json_portable(std::string_view text);

}  // namespace hm
