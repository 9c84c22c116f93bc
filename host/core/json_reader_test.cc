#include "core/json_reader.h"

#include <gtest/gtest.h>

#include "core/testing/deep_json.h"

namespace hm {
namespace {

using testing::deep_cases;
using testing::Nest;
using testing::nested;

using Reader = Result<Json> (*)(std::string_view);

struct NamedReader {
  const char* name;
  Reader read;
};

// Every test runs against the reader of this build and the portable one the Windows build uses.
class JsonReader : public ::testing::TestWithParam<NamedReader> {
 protected:
  Result<Json> read(std::string_view text) const { return GetParam().read(text); }
};

INSTANTIATE_TEST_SUITE_P(Readers, JsonReader,
                         ::testing::Values(NamedReader{"build", &read_json},
                                           NamedReader{"portable", &read_json_portable}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(JsonReader, ReadsWhatNlohmannReads) {
  const char* texts[] = {
      R"({"key":"app_state","value":"{\"tasks\":[{\"id\":\"t_1\"}]}"})",
      R"([1,-2,3.5,1e2,-0,true,false,null,"",{}])",
      R"({"b":1,"a":[{"c":"整理周报 \u4e2d\ud83d\ude00"}],"e":"\"\\\/\b\f\n\r\t"})",
      "  \t\r\n 18446744073709551615 \n",
      "100000000000000000000000000000",  // past 64 bits: a double, as nlohmann reads it
      "-9223372036854775809",
      R"({"a":1,"b":2,"a":3})",  // the last value of a repeated key counts
      R"("a\u0000b")",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto got = read(text);
    ASSERT_TRUE(got.ok()) << got.error();
    const Json expected = Json::parse(text);
    EXPECT_EQ(got.value(), expected);
    EXPECT_EQ(got.value().dump(), expected.dump());
    EXPECT_EQ(got.value().type(), expected.type());
  }
}

TEST_P(JsonReader, KeepsTheTypesOfNumbers) {
  const auto got = read("[0,7,-7,1.5,18446744073709551615]");
  ASSERT_TRUE(got.ok());
  const Json& a = got.value();
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_TRUE(a[1].is_number_unsigned());
  EXPECT_TRUE(a[2].is_number_integer() && !a[2].is_number_unsigned());
  EXPECT_TRUE(a[3].is_number_float());
  EXPECT_EQ(a[4].get<std::uint64_t>(), 18446744073709551615u);
}

TEST_P(JsonReader, RefusesWhatIsNotOneJsonValue) {
  const char* texts[] = {
      "",     " ",           "{",           "[1,]",         R"({"a":1,})", "1 2",
      "{} x", "nul",         "tru",         "01",           "1.",          "-",
      "+1",   "1e400",       R"("\ud800")", R"("\x")",      "\"a\tb\"",    "\"open",
      "'a'",  "[1] // note", "\xff",        "\"\xc3\x28\"", "NaN",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto got = read(text);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), kJsonInvalid);
  }
}

TEST_P(JsonReader, TakesNestingUpToTheLimitAndRefusesDeeper) {
  for (const auto& c : deep_cases({"key", "mid", "value"})) {
    SCOPED_TRACE(c.label);
    const auto got = read(c.body);
    if (c.refused) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error(), kJsonTooDeep);
    } else {
      ASSERT_TRUE(got.ok()) << got.error();
      // What was read can be written out and copied: nothing deeper than the limit was built.
      EXPECT_EQ(Json(got.value()).dump(), Json::parse(c.body).dump());
    }
  }
}

TEST_P(JsonReader, RefusesADeepValueWhateverFollowsIt) {
  const std::size_t deep = 100000;
  const std::string cases[] = {
      nested(deep, Nest::kArrays), nested(deep, Nest::kObjects),
      "[" + nested(deep, Nest::kArrays) + ",1e400]",  // invalid after the deep part
  };
  for (const auto& text : cases) {
    const auto got = read(text);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), kJsonTooDeep);
  }
  // Never closed: refused, as too deep or as not JSON.
  EXPECT_FALSE(read(std::string(deep, '[')).ok());
}

}  // namespace
}  // namespace hm
