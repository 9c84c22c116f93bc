#include "server/releases.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

#include "core/release_statement.h"
#include "server/release_signing.h"
#include "server/secrets.h"

namespace hm::sync {

namespace {

struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Reads a file piece by piece while hashing it.
class HashingReader {
 public:
  explicit HashingReader(const std::filesystem::path& path)
      : in_(path, std::ios::binary), digest_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(digest_.get(), EVP_sha256(), nullptr);
  }
  bool is_open() const { return in_.is_open(); }

  Result<std::string> next() {
    std::string piece(kInstallerChunk, '\0');
    in_.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (in_.bad()) return Failure{"读不了安装包"};
    piece.resize(static_cast<std::size_t>(in_.gcount()));
    EVP_DigestUpdate(digest_.get(), piece.data(), piece.size());
    size_ += static_cast<std::int64_t>(piece.size());
    return piece;
  }

  std::string hex_digest() {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest_.get(), bytes, &length);
    return to_hex(std::string_view(reinterpret_cast<const char*>(bytes), length));
  }
  std::int64_t size() const { return size_; }

 private:
  std::ifstream in_;
  std::unique_ptr<EVP_MD_CTX, DigestFree> digest_;
  std::int64_t size_ = 0;
};

// The download's file name: the installer's own name, each run of other characters than
// letters, digits and ".-_" turned into one "_".
std::string download_name(const std::filesystem::path& file) {
  std::string name;
  for (char c : file.filename().string()) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '.' || c == '-' || c == '_';
    if (safe)
      name += c;
    else if (name.empty() || name.back() != '_')
      name += '_';
  }
  if (name.empty() || name.front() == '.') name = "installer.exe";
  return name;
}

}  // namespace

bool valid_label(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '+' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string installer_path(const Release& release) {
  return "/installers/" + std::to_string(release.id) + "/" + release.file_name;
}

Result<Release> publish_release(SyncStore& store, const PublishRequest& request, std::int64_t now,
                                const SigningKey* signer) {
  if (!valid_label(request.platform)) return Failure{"--platform 只能用字母、数字和 .-+_"};
  if (!valid_label(request.channel)) return Failure{"--channel 只能用字母、数字和 .-+_"};
  if (!valid_label(request.version)) return Failure{"--version 只能用字母、数字和 .-+_"};
  if (!request.min_version.empty() && !valid_label(request.min_version))
    return Failure{"--min-version 只能用字母、数字和 .-+_"};

  // First pass: size and digest, so the manifest row is complete before any byte is stored.
  HashingReader first(request.file);
  if (!first.is_open()) return Failure{"打不开安装包：" + request.file.string()};
  for (;;) {
    auto piece = first.next();
    if (!piece) return Failure{piece.error()};
    if (piece.value().empty()) break;
  }
  if (first.size() == 0) return Failure{"安装包是空的：" + request.file.string()};

  Release release;
  release.platform = request.platform;
  release.channel = request.channel;
  release.version = request.version;
  release.min_version = request.min_version;
  release.notes = request.notes;
  release.force = request.force;
  release.sha256 = first.hex_digest();
  release.size = first.size();
  release.file_name = download_name(request.file);
  release.create_time = now;
  if (signer) {
    auto signature = signer->sign_hex(release_statement(release.version, release.sha256));
    if (!signature) return Failure{signature.error()};
    release.signature = signature.value();
  }

  // Second pass: the bytes, checked against the first pass before the transaction commits.
  HashingReader second(request.file);
  if (!second.is_open()) return Failure{"打不开安装包：" + request.file.string()};
  auto id = store.add_release(release, [&]() -> Result<std::string> {
    auto piece = second.next();
    if (piece && piece.value().empty() &&
        (second.size() != release.size || second.hex_digest() != release.sha256)) {
      return Failure{"安装包在读取时变了，请重试"};
    }
    return piece;
  });
  if (!id) return Failure{id.error()};
  release.id = id.value();
  return release;
}

Reply manifest_reply(SyncStore& store, std::string_view platform, std::string_view channel) {
  auto found = store.latest_release(std::string(platform), std::string(channel));
  if (!found) return failure(503, kStoreTrouble);
  if (!found.value()) return success(Json{{"channel", std::string(channel)}});
  const Release& r = *found.value();
  Json data{{"version", r.version}};
  if (!r.min_version.empty()) data["min_version"] = r.min_version;
  data["force"] = r.force ? 1 : 0;
  data["notes"] = r.notes;
  data["url"] = installer_path(r);
  data["sha256"] = r.sha256;
  data["size"] = r.size;
  data["channel"] = r.channel;
  if (!r.signature.empty()) data["signature"] = r.signature;
  return success(std::move(data));
}

}  // namespace hm::sync
