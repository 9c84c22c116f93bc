// Ed25519 on Windows, where the system has none before Windows 11: libsodium's reference code
// from Debian's source package, compiled into the program (cmake/windows_deps.cmake).
#include <sodium/crypto_sign_ed25519.h>

#include "net/ed25519.h"

namespace hm::net {

bool ed25519_verify(const PublicKey& key, std::string_view message,
                    std::span<const unsigned char, kEd25519SignatureSize> signature) {
  return crypto_sign_ed25519_verify_detached(signature.data(),
                                             reinterpret_cast<const unsigned char*>(message.data()),
                                             message.size(), key.data()) == 0;
}

}  // namespace hm::net
