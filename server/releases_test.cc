#include "server/releases.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Stores, ReleasesTest,
                         ::testing::Values(Dialect::kSqlite, Dialect::kPostgres),
                         testing::store_name);

}  // namespace
}  // namespace hm::sync
