#include "server/secrets.h"

#include <gtest/gtest.h>

#include <set>

namespace hm::sync {
namespace {

constexpr ScryptCost kCheap{1u << 10, 8, 1};

TEST(Passwords, VerifyOnlyTheHashedPasswordWithItsOwnSaltAndCost) {
  auto hash = hash_password("秘密 secret", kCheap);
  ASSERT_TRUE(hash.ok()) << hash.error();
  EXPECT_TRUE(hash.value().starts_with("scrypt$1024$8$1$")) << hash.value();
  EXPECT_TRUE(verify_password("秘密 secret", hash.value()));
  EXPECT_FALSE(verify_password("秘密 secreT", hash.value()));
  EXPECT_FALSE(verify_password("", hash.value()));

  auto again = hash_password("秘密 secret", kCheap);
  ASSERT_TRUE(again.ok());
  EXPECT_NE(again.value(), hash.value()) << "a new salt every time";
  EXPECT_TRUE(verify_password("秘密 secret", again.value()));
}

TEST(Passwords, RefuseMalformedOrOutrageousStoredHashes) {
  auto good = hash_password("secret1", kCheap).value();
  const std::string tail = good.substr(good.find("$", 16));  // "$SALT$KEY"
  const std::string cases[] = {
      "",
      "secret1",
      "bcrypt$1024$8$1" + tail,
      "scrypt$1000$8$1" + tail,        // N not a power of two
      "scrypt$1073741824$8$1" + tail,  // N far too large
      "scrypt$1024$0$1" + tail,
      "scrypt$1024$8$99" + tail,
      "scrypt$1024$8$1$zz$00",
      "scrypt$1024$8$1" + tail + "$extra",
  };
  for (const auto& stored : cases) EXPECT_FALSE(verify_password("secret1", stored)) << stored;
}

TEST(Tokens, AreLongRandomAndHashedTheSameWay) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto token = new_token();
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token.value().size(), 64u);
    EXPECT_EQ(token.value().find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(token.value());
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace hm::sync
