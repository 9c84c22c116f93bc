#include "net/version.h"

#include <gtest/gtest.h>

namespace hm::net {
namespace {

TEST(Version, ReadsTheLeadingDigitsOfEachPiece) {
  struct Case {
    const char* text;
    std::vector<std::uint64_t> numbers;
  };
  const Case cases[] = {
      {"1.10.0-beta.2", {1, 10, 0, 2}},
      {"V2.1", {1}},
      {"2.0.0+7build", {2, 0, 0, 7}},
      {"2.0.0+build7", {2, 0, 0}},
      {"3rc.4x", {3, 4}},
      {"", {}},
      {"..", {}},
      {"18446744073709551615.1", {18446744073709551615ULL, 1}},
      {"18446744073709551616.1", {1}},  // the first piece overflows and is dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(version_numbers(c.text), c.numbers);
  }
}

TEST(Version, NewerComparesPositionByPosition) {
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  };
  const Case cases[] = {
      {"1.2.10", "1.2.9", true}, {"1.2.9", "1.2.10", false},    {"1.2", "1.2.0", false},
      {"1.2.0", "1.2", false},   {"2.0.0-rc1", "2.0.0", false}, {"2.0.0-1", "2.0.0", true},
      {"1.0.0", "1.0.0", false}, {"V2.1", "1.0", false},  // reads as 1 against 1.0
      {"V2.1", "0.9", true},     {"1.5", "1.4.9", true},        {"10", "9.99", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.candidate) + " vs " + c.current);
    EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer);
  }
}

}  // namespace
}  // namespace hm::net
