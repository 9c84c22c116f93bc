// The update-manifest reader. Input: the update service's reply body. A reply it accepts
// becomes the check result with its ten keys in order and their types; one it refuses gives a
// failure text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/update_client.h"

namespace {

using hm::net::Json;

bool well_formed(const Json& result) {
  static constexpr std::string_view kKeys[] = {"has",     "version",  "current", "notes",
                                               "url",     "sha256",   "size",    "force",
                                               "channel", "signature"};
  if (!result.is_object() || result.size() != std::size(kKeys)) return false;
  std::size_t i = 0;
  for (const auto& [key, value] : result.items()) {
    if (key != kKeys[i]) return false;
    bool typed = value.is_string();
    if (key == "has" || key == "force") typed = value.is_boolean();
    if (key == "size") typed = value.is_number_integer() && value >= 0;
    if (!typed) return false;
    ++i;
  }
  return result["current"] == "1.0.0" && (result["version"] != "" || result["has"] == false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto result = hm::net::read_manifest_reply(body, "1.0.0", "paid", "http://127.0.0.1:9");
  if (!result) {
    if (result.error().empty()) __builtin_trap();
    return 0;
  }
  if (!well_formed(result.value())) __builtin_trap();
  (void)result.value().dump();  // throws (and so fails) on a text that is not valid UTF-8
  return 0;
}
