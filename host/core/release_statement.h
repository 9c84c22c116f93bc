#pragma once

#include <string>
#include <string_view>

namespace hm {

// The text a release's Ed25519 signature covers, the same for hmsync, which signs it, and the
// program, which checks it: the version and the installer's SHA-256 (64 lower-case hexadecimal
// digits). The version is part of it, so a signed installer cannot be offered as another version.
inline std::string release_statement(std::string_view version, std::string_view sha256_hex) {
  std::string text = "hmdesktop release\nversion ";
  text += version;
  text += "\nsha256 ";
  text += sha256_hex;
  text += "\n";
  return text;
}

}  // namespace hm
