#include "server/secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <charconv>
#include <vector>

namespace hm::sync {

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;
// Upper bounds for parameters read back from a stored hash, so a damaged row cannot make the
// server allocate without limit.
constexpr std::uint64_t kMaxN = 1u << 20;
constexpr std::uint32_t kMaxR = 32;
constexpr std::uint32_t kMaxP = 16;

bool from_hex(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (ec != std::errc() || end != hex.data() + i + 2) return false;
    out.push_back(static_cast<char>(value));
  }
  return true;
}

bool scrypt(std::string_view password, std::string_view salt, const ScryptCost& cost,
            unsigned char* key, std::size_t key_size) {
  // OpenSSL needs 128 * r * (N + p + 2) bytes; allow that plus a little.
  const std::uint64_t memory = 128ull * cost.r * (cost.n + cost.p + 2) + (1u << 20);
  return EVP_PBE_scrypt(password.data(), password.size(),
                        reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), cost.n,
                        cost.r, cost.p, memory, key, key_size) == 1;
}

template <class T>
bool read_number(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string to_hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

Result<std::string> hash_password(std::string_view password, const ScryptCost& cost) {
  std::string salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
    return Failure{"no random bytes"};
  unsigned char key[kKeyBytes];
  if (!scrypt(password, salt, cost, key, sizeof key)) return Failure{"scrypt failed"};
  return "scrypt$" + std::to_string(cost.n) + "$" + std::to_string(cost.r) + "$" +
         std::to_string(cost.p) + "$" + to_hex(salt) + "$" +
         to_hex(std::string_view(reinterpret_cast<const char*>(key), sizeof key));
}

bool verify_password(std::string_view password, std::string_view stored) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    auto end = stored.find('$', start);
    parts.push_back(stored.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.size() != 6 || parts[0] != "scrypt") return false;
  ScryptCost cost;
  std::string salt, expected;
  if (!read_number(parts[1], cost.n) || !read_number(parts[2], cost.r) ||
      !read_number(parts[3], cost.p) || !from_hex(parts[4], salt) || !from_hex(parts[5], expected))
    return false;
  if (cost.n < 2 || cost.n > kMaxN || (cost.n & (cost.n - 1)) != 0 || cost.r == 0 ||
      cost.r > kMaxR || cost.p == 0 || cost.p > kMaxP || expected.empty() || expected.size() > 64)
    return false;
  std::vector<unsigned char> key(expected.size());
  if (!scrypt(password, salt, cost, key.data(), key.size())) return false;
  return CRYPTO_memcmp(key.data(), expected.data(), key.size()) == 0;
}

Result<std::string> new_token() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return Failure{"no random bytes"};
  return to_hex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string sha256_hex(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return to_hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace hm::sync
