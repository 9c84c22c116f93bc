#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/build_info.h"

namespace hm::net::testing {

// A key pair made from a 32-byte seed, for tests that sign what the program checks: OpenSSL on
// Linux, libsodium on Windows, as the program's own check.
class Ed25519Signer {
 public:
  explicit Ed25519Signer(unsigned char seed_byte);
  const PublicKey& public_key() const { return public_key_; }
  // The signature of `message` as 128 lower-case hexadecimal digits.
  std::string sign_hex(std::string_view message) const;

 private:
  std::array<unsigned char, 32> seed_{};
  PublicKey public_key_{};
};

}  // namespace hm::net::testing
