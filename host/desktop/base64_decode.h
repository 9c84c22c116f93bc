#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace hm::desktop {

// Decodes Base64 text in the standard alphabet (RFC 4648: "A"–"Z", "a"–"z", "0"–"9", "+", "/").
// Line feeds, carriage returns, spaces and "=" are skipped wherever they stand. Each other
// character gives six bits, and a byte is emitted whenever eight bits are at hand; bits left over
// at the end are dropped, so no length is ever refused. Any character outside the alphabet and
// the skipped four (the URL-safe "-" and "_" too) makes the whole text undecodable: nothing.
// A pure function of its input: no state, no allocation but the answer.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace hm::desktop
