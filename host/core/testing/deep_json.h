#pragma once

// Deeply nested JSON for the tests of every reader of outside input: one value nested `depth`
// deep (arrays or objects), and bodies that put such a value at a chosen place among other keys.

#include <cstddef>
#include <string>
#include <vector>

#include "core/json_reader.h"

namespace hm::testing {

enum class Nest { kArrays, kObjects };

// `depth` containers inside one another, the innermost empty: [[[]]] or {"a":{"a":{}}}.
inline std::string nested(std::size_t depth, Nest nest) {
  std::string text;
  const bool arrays = nest == Nest::kArrays;
  text.reserve(depth * (arrays ? 2 : 7));
  for (std::size_t i = 0; i < depth; ++i) text += arrays ? "[" : (i + 1 < depth ? R"({"a":)" : "{");
  for (std::size_t i = 0; i < depth; ++i) text += arrays ? "]" : "}";
  return text;
}

enum class KeyPlace { kFirst, kMiddle, kLast };

struct DeepCase {
  std::string label;
  std::size_t depth;  // of the whole body, counting its own braces
  bool refused;       // deeper than the readers take
  std::string body;
};

// An object whose keys are `keys` in order (each with the value "x"), with the key `deep` holding
// a value nested so that the whole body is `depth` deep.
inline std::string body_with_deep_key(const std::vector<std::string>& keys, const std::string& deep,
                                      std::size_t depth, Nest nest) {
  std::string body = "{";
  for (const auto& key : keys) {
    if (body.size() > 1) body += ",";
    body += "\"" + key + "\":" + (key == deep ? nested(depth - 1, nest) : std::string("\"x\""));
  }
  return body + "}";
}

// For each place of the deep key among `keys` (first, middle, last), arrays and objects, bodies
// just under, at, just over and far over kMaxJsonDepth.
inline std::vector<DeepCase> deep_cases(const std::vector<std::string>& keys) {
  const struct {
    const char* name;
    std::size_t index;
  } places[] = {{"first", 0}, {"middle", keys.size() / 2}, {"last", keys.size() - 1}};
  const struct {
    const char* name;
    Nest nest;
  } nests[] = {{"arrays", Nest::kArrays}, {"objects", Nest::kObjects}};
  const std::size_t depths[] = {kMaxJsonDepth - 1, kMaxJsonDepth, kMaxJsonDepth + 1, 100000};
  std::vector<DeepCase> cases;
  for (const auto& place : places) {
    for (const auto& n : nests) {
      for (std::size_t depth : depths) {
        cases.push_back({std::string(place.name) + " key " + keys[place.index] + ", " + n.name +
                             ", depth " + std::to_string(depth),
                         depth, depth > kMaxJsonDepth,
                         body_with_deep_key(keys, keys[place.index], depth, n.nest)});
      }
    }
  }
  return cases;
}

}  // namespace hm::testing
