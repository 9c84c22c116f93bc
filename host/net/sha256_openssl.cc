#include <openssl/evp.h>

#include "net/sha256.h"

namespace hm::net {

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context != nullptr &&
      EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(state_->context);
    state_->context = nullptr;
  }
}

Sha256::~Sha256() = default;

bool Sha256::ready() const { return state_->context != nullptr; }

void Sha256::update(const void* data, std::size_t size) {
  if (ready() && size > 0) EVP_DigestUpdate(state_->context, data, size);
}

std::string Sha256::hex_digest() {
  if (!ready()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest, &length);
  EVP_MD_CTX_free(state_->context);
  state_->context = nullptr;
  return hex_of(digest, length);
}

}  // namespace hm::net
