#include <sodium/crypto_sign_ed25519.h>

#include "net/sha256.h"
#include "net/testing/ed25519_signer.h"

namespace hm::net::testing {

Ed25519Signer::Ed25519Signer(unsigned char seed_byte) {
  seed_.fill(seed_byte);
  unsigned char secret[crypto_sign_ed25519_SECRETKEYBYTES];
  crypto_sign_ed25519_seed_keypair(public_key_.data(), secret, seed_.data());
}

std::string Ed25519Signer::sign_hex(std::string_view message) const {
  unsigned char public_key[crypto_sign_ed25519_PUBLICKEYBYTES];
  unsigned char secret[crypto_sign_ed25519_SECRETKEYBYTES];
  crypto_sign_ed25519_seed_keypair(public_key, secret, seed_.data());
  unsigned char signature[crypto_sign_ed25519_BYTES];
  crypto_sign_ed25519_detached(signature, nullptr,
                               reinterpret_cast<const unsigned char*>(message.data()),
                               message.size(), secret);
  return hex_of(signature, sizeof signature);
}

}  // namespace hm::net::testing
