#include "server/release_signing.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "server/secrets.h"

namespace hm::sync {

struct SigningKey::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string system_error() { return std::strerror(errno); }

// Closes a descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; false when the last writes did not reach the file.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Creates `file` new with `mode` and writes `text` into it.
Result<void> write_new_file(const std::filesystem::path& file, std::string_view text, mode_t mode) {
  Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (fd.get() < 0 && errno == EEXIST) return Failure{file.string() + " 已经存在，不覆盖"};
  if (fd.get() < 0) return Failure{"写不了 " + file.string() + "：" + system_error()};
  if (!write_all(fd.get(), text) || ::fsync(fd.get()) != 0 || !fd.close()) {
    const std::string why = system_error();
    ::unlink(file.c_str());
    return Failure{"写不了 " + file.string() + "：" + why};
  }
  return {};
}

std::string public_hex_of(EVP_PKEY* pkey) {
  unsigned char raw[32];
  std::size_t size = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(pkey, raw, &size) != 1) return {};
  return to_hex(std::string_view(reinterpret_cast<const char*>(raw), size));
}

}  // namespace

SigningKey::SigningKey(std::unique_ptr<Key> key) : key_(std::move(key)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

Result<SigningKey> SigningKey::load(const std::filesystem::path& file) {
  const std::string name = file.string();
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Failure{"打不开签名私钥 " + name + "：" + system_error()};
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return Failure{"读不了签名私钥 " + name + "：" + system_error()};
  if ((info.st_mode & 077) != 0) {
    return Failure{"签名私钥 " + name + " 别人也能读，先 chmod 600 " + name};
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{"读不了签名私钥 " + name + "：" + system_error()};
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > 64 * 1024) return Failure{name + " 不是 hmsync keygen 生成的签名私钥"};
  }
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  auto key = std::make_unique<Key>();
  key->pkey = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  OPENSSL_cleanse(text.data(), text.size());
  if (key->pkey == nullptr || EVP_PKEY_get_base_id(key->pkey) != EVP_PKEY_ED25519) {
    return Failure{name + " 不是 hmsync keygen 生成的签名私钥（要 Ed25519）"};
  }
  return SigningKey(std::move(key));
}

Result<std::string> SigningKey::sign_hex(std::string_view message) const {
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  unsigned char signature[64];
  std::size_t size = sizeof signature;
  // Ed25519 hashes the message itself: no digest is named.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_->pkey) != 1 ||
      EVP_DigestSign(context.get(), signature, &size,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return Failure{"签名失败"};
  }
  return to_hex(std::string_view(reinterpret_cast<const char*>(signature), size));
}

std::string SigningKey::public_hex() const { return public_hex_of(key_->pkey); }

Result<std::string> generate_signing_key(const std::filesystem::path& file) {
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  if (!pkey) return Failure{"生成密钥失败"};
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return Failure{"生成密钥失败"};
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  std::string pem(data, static_cast<std::size_t>(length));
  const std::string public_hex = public_hex_of(pkey.get());

  std::filesystem::path pub = file;
  pub += ".pub";
  if (std::filesystem::exists(pub)) return Failure{pub.string() + " 已经存在，不覆盖"};
  auto written = write_new_file(file, pem, 0600);
  OPENSSL_cleanse(pem.data(), pem.size());
  if (!written) return Failure{written.error()};
  if (auto w = write_new_file(pub, public_hex + "\n", 0644); !w) return Failure{w.error()};
  return public_hex;
}

}  // namespace hm::sync
