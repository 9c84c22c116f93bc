#pragma once

#include <array>
#include <span>
#include <vector>

namespace hm {

// What this program was built as. Each program links the one made for it at build time
// (cmake/build_info.cmake): the version from the VERSION file at the top of the tree, the day it
// was built (UTC) and the commit ("-dirty" when the tree had changes).
struct BuildInfo {
  const char* version;  // "1.0.0"
  const char* date;     // "2026-12-30"
  const char* commit;   // "b73b8ea0c1d2", or "unknown" outside a git tree
};
const BuildInfo& build_info();

// The running version (update_current, the update check, --version).
inline const char* const kVersion = build_info().version;

// An Ed25519 public key.
using PublicKey = std::array<unsigned char, 32>;

// The keys an update must be signed with, set when the program is built (HM_UPDATE_KEYS). None:
// an update is checked by its SHA-256 alone.
std::span<const PublicKey> trusted_update_keys();

}  // namespace hm
