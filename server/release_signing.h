#pragma once

// The key that signs releases: Ed25519, kept in a file of its own outside the store (PEM,
// PKCS #8, readable by its owner only), never in the store or the repository.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace hm::sync {

class SigningKey {
 public:
  // Reads the key that `hmsync keygen` wrote. Refuses a file that others than its owner may
  // read, as ssh does for its keys.
  static Result<SigningKey> load(const std::filesystem::path& file);

  // The Ed25519 signature of `message` as 128 lower-case hexadecimal digits.
  Result<std::string> sign_hex(std::string_view message) const;
  // The public key as 64 lower-case hexadecimal digits, as the program is built with it.
  std::string public_hex() const;

  SigningKey(SigningKey&&) noexcept;
  SigningKey& operator=(SigningKey&&) noexcept;
  ~SigningKey();

 private:
  struct Key;
  explicit SigningKey(std::unique_ptr<Key> key);
  std::unique_ptr<Key> key_;
};

// Makes a new key pair: the private key into `file` (created new, mode 0600; an existing file is
// never replaced) and the public key, one line of hexadecimal digits, into `file` + ".pub".
// Answers the public key.
Result<std::string> generate_signing_key(const std::filesystem::path& file);

}  // namespace hm::sync
