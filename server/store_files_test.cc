// The SQLite store's files are for the account that runs hmsync alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/testing/test_folder.h"
#include "server/sync_store.h"

namespace hm::sync {
namespace {

namespace fs = std::filesystem;

int mode_of(const fs::path& file) {
  return static_cast<int>(fs::status(file).permissions() & fs::perms::mask);
}

// Opens and writes a store under an umask that lets everybody read new files; the journal files
// are there while it stays open.
std::unique_ptr<SyncStore> used_store(const fs::path& db) {
  const mode_t old_mask = ::umask(022);
  auto store = SyncStore::open("sqlite:" + db.string());
  ::umask(old_mask);
  EXPECT_TRUE(store.ok()) << store.error();
  if (!store) return nullptr;
  auto account = store.value()->create_account("13800000000", "", "scrypt$x", 1);
  EXPECT_TRUE(account.ok()) << account.error();
  return std::move(store).value();
}

TEST(StoreFiles, AreReadableByTheirOwnerOnly) {
  hm::testing::TestFolder folder;
  const fs::path fresh = folder.path() / "fresh.db";
  // A store of an earlier version, readable by all.
  const fs::path older = folder.path() / "older.db";
  hm::testing::write_file(older, "");
  hm::testing::write_file(older.string() + "-wal", "");
  fs::permissions(older, fs::perms(0644));
  fs::permissions(older.string() + "-wal", fs::perms(0644));

  for (const fs::path& db : {fresh, older}) {
    SCOPED_TRACE(db.filename().string());
    auto store = used_store(db);
    ASSERT_TRUE(store);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const fs::path file = db.string() + suffix;
      ASSERT_TRUE(fs::exists(file)) << file;
      EXPECT_EQ(mode_of(file), 0600) << file;
    }
  }
}

}  // namespace
}  // namespace hm::sync
