#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace hm::net {

// An incremental SHA-256: OpenSSL's libcrypto on Linux, BCrypt on Windows (sha256_*.cc, chosen
// in CMake).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // False when the system's hash could not be set up; update() and hex_digest() then do nothing.
  bool ready() const;
  void update(const void* data, std::size_t size);
  // The digest of everything given so far as 64 lower-case hexadecimal digits; ends the hash.
  std::string hex_digest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Lower-case hexadecimal digits of the bytes.
std::string hex_of(const unsigned char* bytes, std::size_t size);

}  // namespace hm::net
