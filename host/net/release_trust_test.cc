#include "net/release_trust.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/release_statement.h"
#include "net/ed25519.h"
#include "net/testing/ed25519_signer.h"

namespace hm::net {
namespace {

using testing::Ed25519Signer;

template <std::size_t N>
std::array<unsigned char, N> bytes_of(std::string_view hex) {
  std::array<unsigned char, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = static_cast<unsigned char>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
  }
  return out;
}

// RFC 8032, section 7.1, tests 1 and 2.
TEST(Ed25519, VerifiesTheRfcVectorsAndNothingChanged) {
  struct Vector {
    const char* key;
    std::string message;
    const char* signature;
  };
  const Vector vectors[] = {
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf"
       "9"
       "b46bd25bf5f0595bbe24655141438e7a100b"},
      {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "\x72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f"
       "1"
       "1d8c387b2eaeb4302aeeb00d291612bb0c00"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.key);
    const PublicKey key = bytes_of<32>(v.key);
    auto signature = bytes_of<64>(v.signature);
    EXPECT_TRUE(ed25519_verify(key, v.message, signature));
    EXPECT_FALSE(ed25519_verify(key, v.message + "x", signature));
    PublicKey other = key;
    other[0] ^= 1;
    EXPECT_FALSE(ed25519_verify(other, v.message, signature));
    signature[10] ^= 0x20;
    EXPECT_FALSE(ed25519_verify(key, v.message, signature));
  }
}

TEST(Ed25519, AcceptsWhatTheTestSignerSigns) {
  const Ed25519Signer signer(7);
  const std::string hex = signer.sign_hex("hello");
  ASSERT_EQ(hex.size(), 128u);
  EXPECT_TRUE(ed25519_verify(signer.public_key(), "hello", bytes_of<64>(hex)));
}

TEST(ReleaseTrust, WithoutTrustedKeysEveryReleasePasses) {
  EXPECT_TRUE(check_release_trust({}, "1.0.0", {"0.9.0", "ab", ""}).ok());
  EXPECT_TRUE(check_release_trust({}, "1.0.0", {"1.0.0", "", "not a signature"}).ok());
}

TEST(ReleaseTrust, AsksForANewerVersionSignedByATrustedKey) {
  const Ed25519Signer publisher(1);
  const Ed25519Signer other_publisher(2);
  const Ed25519Signer stranger(3);
  const std::vector<PublicKey> keys{publisher.public_key(), other_publisher.public_key()};
  const std::string digest(64, 'a');
  const std::string signed_120 = publisher.sign_hex(release_statement("1.2.0", digest));
  std::string upper = signed_120;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string flipped = signed_120;
  flipped[5] = flipped[5] == '0' ? '1' : '0';

  struct Case {
    const char* what;
    std::string version;
    std::string sha256;
    std::string signature;
    std::optional<std::string> refusal;  // nothing: accepted
  };
  const Case cases[] = {
      {"signed by the publisher", "1.2.0", digest, signed_120, std::nullopt},
      {"the digest in upper case with spaces, the signature too", "1.2.0",
       "  " + std::string(64, 'A') + "\n", " " + upper + " ", std::nullopt},
      {"signed by the second trusted key", "1.2.0", digest,
       other_publisher.sign_hex(release_statement("1.2.0", digest)), std::nullopt},
      {"no signature", "1.2.0", digest, "", kUnsignedRelease},
      {"only spaces", "1.2.0", digest, "  ", kUnsignedRelease},
      {"signed by a key the program does not trust", "1.2.0", digest,
       stranger.sign_hex(release_statement("1.2.0", digest)), kBadReleaseSignature},
      {"the file's digest changed in the manifest", "1.2.0", std::string(64, 'b'), signed_120,
       kBadReleaseSignature},
      {"the version changed in the manifest", "1.3.0", digest, signed_120, kBadReleaseSignature},
      {"one digit of the signature changed", "1.2.0", digest, flipped, kBadReleaseSignature},
      {"a signature one digit short", "1.2.0", digest, signed_120.substr(1), kBadReleaseSignature},
      {"a signature that is no hexadecimal", "1.2.0", digest, "zz" + signed_120.substr(2),
       kBadReleaseSignature},
      {"the running version, signed (a replayed manifest)", "1.1.0", digest,
       publisher.sign_hex(release_statement("1.1.0", digest)), not_newer_text("1.1.0", "1.1.0")},
      {"an older version, signed", "1.0.9", digest,
       publisher.sign_hex(release_statement("1.0.9", digest)), not_newer_text("1.0.9", "1.1.0")},
      {"an older version without signature", "1.0.9", digest, "", not_newer_text("1.0.9", "1.1.0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto checked = check_release_trust(keys, "1.1.0", {c.version, c.sha256, c.signature});
    if (!c.refusal) {
      EXPECT_TRUE(checked.ok()) << checked.error();
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error(), *c.refusal);
    }
  }
}

TEST(ReleaseTrust, SaysWhichVersionsItCompared) {
  EXPECT_EQ(not_newer_text("1.0.9", "1.1.0"),
            "服务器给的版本 1.0.9 不比正在用的 1.1.0 新，不会装回旧版本。");
}

}  // namespace
}  // namespace hm::net
