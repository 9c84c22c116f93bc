#include <windows.h>
// After windows.h.
#include <bcrypt.h>

#include "net/sha256.h"

namespace hm::net {

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    state_->algorithm = nullptr;
    return;
  }
  // With no object buffer BCrypt keeps the hash object itself (Windows 7 and later).
  if (!BCRYPT_SUCCESS(
          BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
    state_->hash = nullptr;
  }
}

Sha256::~Sha256() = default;

bool Sha256::ready() const { return state_->hash != nullptr; }

void Sha256::update(const void* data, std::size_t size) {
  auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
  while (ready() && size > 0) {
    const ULONG part = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    BCryptHashData(state_->hash, bytes, part, 0);
    bytes += part;
    size -= part;
  }
}

std::string Sha256::hex_digest() {
  if (!ready()) return {};
  unsigned char digest[32];
  const bool done = BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest, sizeof digest, 0));
  BCryptDestroyHash(state_->hash);
  state_->hash = nullptr;
  return done ? hex_of(digest, sizeof digest) : std::string();
}

}  // namespace hm::net
