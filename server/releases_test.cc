#include "server/releases.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include "core/release_statement.h"
#include "server/release_signing.h"
#include "server/secrets.h"
#include "server/testing/store_fixture.h"

namespace hm::sync {
namespace {

using hm::testing::read_file;
using hm::testing::write_file;
using testing::StoreTest;

class ReleasesTest : public StoreTest {
 protected:
  // An installer of `size` bytes that is not all the same byte.
  std::filesystem::path installer(const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    auto path = folder_.path() / name;
    write_file(path, bytes);
    return path;
  }

  std::string stored_bytes(const Release& release) {
    std::string all;
    for (std::int64_t i = 0;; ++i) {
      auto piece = store_->installer_piece(release.id, i);
      EXPECT_TRUE(piece.ok());
      if (!piece || !piece.value()) return all;
      all += *piece.value();
    }
  }
};

TEST_P(ReleasesTest, PublishesAnInstallerWhoseManifestMatchesIt) {
  // Two and a half pieces, so the last one is short.
  auto file = installer("禾苗 setup 1.2.0.exe", kInstallerChunk * 2 + kInstallerChunk / 2);
  PublishRequest request{"windows", "paid", "1.2.0", "修了同步", "1.1.0", true, file};
  auto published = publish_release(*store_, request, 1234);
  ASSERT_TRUE(published.ok()) << published.error();
  const std::string bytes = read_file(file);
  EXPECT_EQ(stored_bytes(published.value()), bytes);

  auto reply = manifest_reply(*store_, "windows", "paid");
  EXPECT_EQ(reply.body["code"], 1);
  const Json& data = reply.body["data"];
  EXPECT_EQ(data["version"], "1.2.0");
  EXPECT_EQ(data["min_version"], "1.1.0");
  EXPECT_EQ(data["force"], 1);
  EXPECT_EQ(data["notes"], "修了同步");
  EXPECT_EQ(data["sha256"], sha256_hex(bytes));
  EXPECT_EQ(data["size"], bytes.size());
  EXPECT_EQ(data["channel"], "paid");
  EXPECT_EQ(data["url"],
            "/installers/" + std::to_string(published.value().id) + "/_setup_1.2.0.exe");

  // Other channels and platforms have nothing to offer.
  auto free = manifest_reply(*store_, "windows", "free");
  EXPECT_EQ(free.body["code"], 1);
  EXPECT_FALSE(free.body["data"].contains("version"));
  EXPECT_EQ(free.body["data"]["channel"], "free");
  EXPECT_FALSE(manifest_reply(*store_, "linux", "paid").body["data"].contains("version"));
}

TEST_P(ReleasesTest, KeepsTheNewestFewReleasesOfAChannel) {
  auto file = installer("setup.exe", 1000);
  std::vector<std::int64_t> ids;
  for (const char* version : {"1.0", "1.1", "1.2", "1.3"}) {
    auto r = publish_release(*store_, {"windows", "free", version, "", "", false, file}, 1);
    ASSERT_TRUE(r.ok()) << r.error();
    ids.push_back(r.value().id);
  }
  auto other = publish_release(*store_, {"windows", "paid", "0.9", "", "", false, file}, 1);
  ASSERT_TRUE(other.ok());

  EXPECT_FALSE(store_->release(ids[0]).value().has_value());
  EXPECT_FALSE(store_->installer_piece(ids[0], 0).value().has_value());
  for (std::size_t i = 1; i < ids.size(); ++i)
    EXPECT_TRUE(store_->release(ids[i]).value().has_value()) << i;
  EXPECT_EQ(manifest_reply(*store_, "windows", "free").body["data"]["version"], "1.3");
  EXPECT_EQ(manifest_reply(*store_, "windows", "paid").body["data"]["version"], "0.9");
  EXPECT_EQ(manifest_reply(*store_, "windows", "paid").body["data"]["force"], 0);
}

TEST_P(ReleasesTest, RefusesWhatCannotBeOffered) {
  auto file = installer("setup.exe", 10);
  auto empty = folder_.path() / "empty.exe";
  write_file(empty, "");
  struct Case {
    PublishRequest request;
    std::string message;
  };
  const Case cases[] = {
      {{"windows", "paid", "1.0 beta", "", "", false, file}, "--version 只能用字母、数字和 .-+_"},
      {{"windows", "", "1.0", "", "", false, file}, "--channel 只能用字母、数字和 .-+_"},
      {{"windows", "paid", "1.0", "", "<1.0>", false, file},
       "--min-version 只能用字母、数字和 .-+_"},
      {{"windows", "paid", "1.0", "", "", false, folder_.path() / "missing.exe"},
       "打不开安装包：" + (folder_.path() / "missing.exe").string()},
      {{"windows", "paid", "1.0", "", "", false, empty}, "安装包是空的：" + empty.string()},
  };
  for (const auto& c : cases) {
    auto r = publish_release(*store_, c.request, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
  }
  EXPECT_FALSE(manifest_reply(*store_, "windows", "paid").body["data"].contains("version"));
}

// True when `signature_hex` is an Ed25519 signature of `message` by `public_hex`.
bool signature_valid(const std::string& public_hex, const std::string& message,
                     const std::string& signature_hex) {
  auto bytes = [](const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
  };
  const std::string key = bytes(public_hex);
  const std::string signature = bytes(signature_hex);
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const bool valid =
      pkey != nullptr && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
      EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(pkey);
  return valid;
}

TEST_P(ReleasesTest, SignsTheVersionAndDigestWhenGivenAKey) {
  const auto key_file = folder_.path() / "release.key";
  auto public_hex = generate_signing_key(key_file);
  ASSERT_TRUE(public_hex.ok()) << public_hex.error();
  auto key = SigningKey::load(key_file);
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(key.value().public_hex(), public_hex.value());

  auto file = installer("setup.exe", 5000);
  auto signed_release =
      publish_release(*store_, {"windows", "paid", "1.3.0", "", "", false, file}, 1, &key.value());
  ASSERT_TRUE(signed_release.ok()) << signed_release.error();
  const Json data = manifest_reply(*store_, "windows", "paid").body["data"];
  ASSERT_TRUE(data.contains("signature"));
  const std::string signature = data["signature"];
  EXPECT_EQ(signature.size(), 128u);
  EXPECT_TRUE(signature_valid(public_hex.value(),
                              release_statement("1.3.0", sha256_hex(read_file(file))), signature));
  EXPECT_FALSE(signature_valid(public_hex.value(),
                               release_statement("1.3.1", sha256_hex(read_file(file))), signature));

  // Unsigned, the manifest has no signature at all, as before.
  ASSERT_TRUE(publish_release(*store_, {"windows", "paid", "1.4.0", "", "", false, file}, 2).ok());
  EXPECT_FALSE(manifest_reply(*store_, "windows", "paid").body["data"].contains("signature"));
}

// A store made before releases carried signatures gets the column at its next start and keeps
// its releases.
TEST_P(ReleasesTest, AddsTheSignatureColumnToAnOlderStore) {
  auto file = installer("setup.exe", 100);
  ASSERT_TRUE(publish_release(*store_, {"windows", "paid", "1.0", "", "", false, file}, 1).ok());
  store_.reset();
  query("ALTER TABLE releases DROP COLUMN signature");

  auto reopened = SyncStore::open(spec_);
  ASSERT_TRUE(reopened.ok()) << reopened.error();
  store_ = std::move(reopened).value();
  const Json data = manifest_reply(*store_, "windows", "paid").body["data"];
  EXPECT_EQ(data["version"], "1.0");
  EXPECT_FALSE(data.contains("signature"));
  auto reopened_again = SyncStore::open(spec_);
  EXPECT_TRUE(reopened_again.ok()) << "the upgrade runs once";
}

TEST(SigningKey, IsMadeNewAndKeptFromOthers) {
  hm::testing::TestFolder folder;
  const auto key_file = folder.path() / "release.key";
  auto made = generate_signing_key(key_file);
  ASSERT_TRUE(made.ok()) << made.error();
  struct stat info {};
  ASSERT_EQ(stat(key_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(read_file(key_file.string() + ".pub"), made.value() + "\n");
  EXPECT_EQ(made.value().size(), 64u);

  const std::string before = read_file(key_file);
  auto again = generate_signing_key(key_file);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), key_file.string() + ".pub 已经存在，不覆盖");
  std::filesystem::remove(key_file.string() + ".pub");
  again = generate_signing_key(key_file);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), key_file.string() + " 已经存在，不覆盖");
  EXPECT_EQ(read_file(key_file), before) << "an existing key is never replaced";

  chmod(key_file.c_str(), 0640);
  auto readable = SigningKey::load(key_file);
  ASSERT_FALSE(readable.ok());
  EXPECT_EQ(readable.error(),
            "签名私钥 " + key_file.string() + " 别人也能读，先 chmod 600 " + key_file.string());

  const auto not_a_key = folder.path() / "notes.txt";
  write_file(not_a_key, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  chmod(not_a_key.c_str(), 0600);
  auto wrong = SigningKey::load(not_a_key);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), not_a_key.string() + " 不是 hmsync keygen 生成的签名私钥（要 Ed25519）");
  EXPECT_FALSE(SigningKey::load(folder.path() / "missing.key").ok());
}

INSTANTIATE_TEST_SUITE_P(Stores, ReleasesTest,
                         ::testing::Values(Dialect::kSqlite, Dialect::kPostgres),
                         testing::store_name);

}  // namespace
}  // namespace hm::sync
