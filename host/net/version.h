#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace hm::net {

// The numbers of a version text: split at ".", "-" and "+", each piece's leading ASCII digits
// read as an unsigned 64-bit number; a piece that starts with no digit or overflows is dropped.
std::vector<std::uint64_t> version_numbers(std::string_view version);

// True when `candidate` is newer than `current`: the number lists compared position by position,
// a missing position counting as 0; equal lists are not newer.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace hm::net
