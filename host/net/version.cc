#include "net/version.h"

#include <algorithm>
#include <limits>

namespace hm::net {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The leading digits of `piece`, or false when there are none or they overflow.
bool leading_number(std::string_view piece, std::uint64_t& out) {
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') break;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return false;
    value = value * 10 + digit;
    ++digits;
  }
  if (digits == 0) return false;
  out = value;
  return true;
}

}  // namespace

std::vector<std::uint64_t> version_numbers(std::string_view version) {
  std::vector<std::uint64_t> numbers;
  std::size_t start = 0;
  while (start <= version.size()) {
    std::size_t end = version.find_first_of(".-+", start);
    if (end == std::string_view::npos) end = version.size();
    std::uint64_t value = 0;
    if (leading_number(version.substr(start, end - start), value)) numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  auto a = version_numbers(candidate);
  auto b = version_numbers(current);
  std::size_t length = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i) {
    std::uint64_t x = i < a.size() ? a[i] : 0;
    std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

}  // namespace hm::net
