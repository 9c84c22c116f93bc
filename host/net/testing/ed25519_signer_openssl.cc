#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "net/sha256.h"
#include "net/testing/ed25519_signer.h"

namespace hm::net::testing {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::unique_ptr<EVP_PKEY, KeyFree> private_key(const std::array<unsigned char, 32>& seed) {
  std::unique_ptr<EVP_PKEY, KeyFree> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
  if (!key) throw std::runtime_error("no Ed25519 key");
  return key;
}

}  // namespace

Ed25519Signer::Ed25519Signer(unsigned char seed_byte) {
  seed_.fill(seed_byte);
  std::size_t size = public_key_.size();
  EVP_PKEY_get_raw_public_key(private_key(seed_).get(), public_key_.data(), &size);
}

std::string Ed25519Signer::sign_hex(std::string_view message) const {
  auto key = private_key(seed_);
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  unsigned char signature[64];
  std::size_t size = sizeof signature;
  if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature, &size,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    throw std::runtime_error("Ed25519 signing failed");
  }
  return hex_of(signature, size);
}

}  // namespace hm::net::testing
