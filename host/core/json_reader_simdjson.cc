#include <simdjson.h>

#include <string>

#include "core/json_reader.h"

namespace hm {

namespace {

// simdjson counts the outermost container as depth 1 as well.
constexpr std::size_t kParserDepth = kMaxJsonDepth;

// Copies a parsed element into a tree. Recursion is bounded: the parser has refused anything
// nested deeper than kMaxJsonDepth.
Json to_tree(simdjson::dom::element element) {
  using Type = simdjson::dom::element_type;
  switch (element.type()) {
    case Type::ARRAY: {
      const simdjson::dom::array array = element.get_array().value_unsafe();
      Json out = Json::array();
      out.get_ref<Json::array_t&>().reserve(array.size());
      for (simdjson::dom::element item : array) out.push_back(to_tree(item));
      return out;
    }
    case Type::OBJECT: {
      const simdjson::dom::object object = element.get_object().value_unsafe();
      Json out = Json::object();
      // Reserved so that adding members never copies the ones before (ordered_map copies its
      // members when it grows).
      out.get_ref<Json::object_t&>().reserve(object.size());
      for (simdjson::dom::key_value_pair member : object) {
        out[std::string(member.key)] = to_tree(member.value);
      }
      return out;
    }
    case Type::INT64: {
      const std::int64_t value = element.get_int64().value_unsafe();
      // nlohmann reads a whole number 0 or above as unsigned.
      if (value >= 0) return Json(static_cast<std::uint64_t>(value));
      return Json(value);
    }
    case Type::UINT64:
      return Json(element.get_uint64().value_unsafe());
    case Type::DOUBLE:
      return Json(element.get_double().value_unsafe());
    case Type::STRING:
      return Json(std::string(element.get_string().value_unsafe()));
    case Type::BOOL:
      return Json(element.get_bool().value_unsafe());
    case Type::NULL_VALUE:
      break;
  }
  return Json(nullptr);
}

}  // namespace

Result<Json> read_json(std::string_view text) {
  // A parser per call: keeping one would keep its buffers (several times the largest text read)
  // for the life of the process, and a fresh one costs no measurable time (bench/json).
  simdjson::dom::parser parser;
  if (parser.allocate(text.size(), kParserDepth) != simdjson::SUCCESS) return Failure{kJsonInvalid};
  const auto parsed = parser.parse(text.data(), text.size(), /*realloc_if_needed=*/true);
  switch (parsed.error()) {
    case simdjson::SUCCESS:
      return to_tree(parsed.value_unsafe());
    case simdjson::DEPTH_ERROR:
      return Failure{kJsonTooDeep};
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
      // Whole numbers past 64 bits, which nlohmann reads as doubles and simdjson refuses.
      return read_json_portable(text);
    default:
      return Failure{kJsonInvalid};
  }
}

}  // namespace hm
