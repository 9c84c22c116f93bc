#include "net/release_trust.h"

#include <array>
#include <optional>

#include "core/release_statement.h"
#include "net/ed25519.h"
#include "net/version.h"

namespace hm::net {

namespace {

constexpr std::string_view kSpace = " \t\r\n\f\v";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 128 hexadecimal digits, else nothing.
std::optional<std::array<unsigned char, kEd25519SignatureSize>> signature_bytes(
    std::string_view hex) {
  if (hex.size() != 2 * kEd25519SignatureSize) return std::nullopt;
  std::array<unsigned char, kEd25519SignatureSize> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = hex_value(hex[2 * i]);
    const int low = hex_value(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return bytes;
}

}  // namespace

std::string not_newer_text(std::string_view version, std::string_view current) {
  return "服务器给的版本 " + std::string(version) + " 不比正在用的 " + std::string(current) +
         " 新，不会装回旧版本。";
}

Result<void> check_release_trust(std::span<const PublicKey> keys, std::string_view current,
                                 const ReleaseOffer& offer) {
  if (keys.empty()) return {};
  if (!is_newer_version(offer.version, current)) {
    return Failure{not_newer_text(offer.version, current)};
  }
  const std::string_view signature = trimmed(offer.signature);
  if (signature.empty()) return Failure{kUnsignedRelease};
  const auto bytes = signature_bytes(signature);
  if (!bytes) return Failure{kBadReleaseSignature};
  const std::string statement = release_statement(offer.version, lower(trimmed(offer.sha256)));
  for (const PublicKey& key : keys) {
    if (ed25519_verify(key, statement, *bytes)) return {};
  }
  return Failure{kBadReleaseSignature};
}

}  // namespace hm::net
