#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/build_info.h"
#include "core/result.h"

namespace hm::net {

inline constexpr const char* kUnsignedRelease =
    "这个更新没有发布者的签名，为了安全不下载也不安装。";
inline constexpr const char* kBadReleaseSignature =
    "这个更新的签名对不上（不是发布者签的，或者内容被改过），为了安全不下载也不安装。";

// What the update check offered, as update_download gets it back.
struct ReleaseOffer {
  std::string_view version;
  std::string_view sha256;     // as the manifest gave it; trimmed and lower-cased here
  std::string_view signature;  // 128 hexadecimal digits; empty when the manifest had none
};

// Whether a release may be downloaded and installed by a program that runs `current` and
// trusts `keys`. With no key every release passes: the download's SHA-256 check is all there
// is. With keys, the version must be newer than `current` (so neither an older release nor a
// replayed older manifest is installed) and the signature must be a valid Ed25519 signature of
// release_statement(version, sha256) by one of the keys; the download then checks that the file
// has that SHA-256. Fails with the text the update view shows.
Result<void> check_release_trust(std::span<const PublicKey> keys, std::string_view current,
                                 const ReleaseOffer& offer);

// "服务器给的版本 V 不比正在用的 C 新…"
std::string not_newer_text(std::string_view version, std::string_view current);

}  // namespace hm::net
