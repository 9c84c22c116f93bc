#pragma once

// Password hashes and login tokens. Passwords are hashed with scrypt and a random 16-byte salt
// per user; the hash text carries its parameters ("scrypt$N$r$p$SALT$KEY", hex), so the cost can
// grow later without breaking stored accounts. Tokens are 256 random bits, stored only as their
// SHA-256.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace hm::sync {

struct ScryptCost {
  std::uint64_t n = 1u << 15;  // 32 MiB of memory with r = 8
  std::uint32_t r = 8;
  std::uint32_t p = 3;
};

// The default cost: an OWASP-recommended scrypt setting (N = 2^15, r = 8, p = 3).
inline constexpr ScryptCost kDefaultScryptCost{};

Result<std::string> hash_password(std::string_view password, const ScryptCost& cost);
// True when `password` matches `stored`; false for any malformed stored text.
bool verify_password(std::string_view password, std::string_view stored);

// A new login token: 64 hexadecimal digits.
Result<std::string> new_token();
// SHA-256 of `text` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view text);

std::string to_hex(std::string_view bytes);

}  // namespace hm::sync
