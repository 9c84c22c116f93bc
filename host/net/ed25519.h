#pragma once

#include <span>
#include <string_view>

#include "core/build_info.h"

namespace hm::net {

inline constexpr std::size_t kEd25519SignatureSize = 64;

// True when `signature` is a valid Ed25519 signature (RFC 8032) of `message` by `key`. OpenSSL's
// libcrypto on Linux, libsodium's reference code on Windows (ed25519_*.cc, chosen in CMake).
bool ed25519_verify(const PublicKey& key, std::string_view message,
                    std::span<const unsigned char, kEd25519SignatureSize> signature);

}  // namespace hm::net
