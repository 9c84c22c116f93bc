#include "storage/kv_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <thread>

#include "core/testing/test_folder.h"
#include "core/utf8_path.h"

namespace hm::storage {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;
using testing::write_file;

// Reads the database with SQLite directly, not through the code under test.
class Inspector {
 public:
  explicit Inspector(const fs::path& file) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(utf8_text(file).c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    db_.reset(raw);
  }
  sqlite3* get() const { return db_.get(); }

  // Every row of `sql` as texts joined by "|".
  std::vector<std::string> rows(const char* sql) const {
    std::vector<std::string> out;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
      return {std::string("error: ") + sqlite3_errmsg(db_.get())};
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, sqlite3_finalize);
    while (sqlite3_step(raw) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(raw); ++i) {
        if (i > 0) row += "|";
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
        row += text == nullptr ? "NULL" : std::string(text, sqlite3_column_bytes(raw, i));
      }
      out.push_back(row);
    }
    return out;
  }

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Closer> db_;
};

class KvStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  fs::path database() const { return folder_.path() / "hemiao.db"; }
  TestFolder folder_;
};

TEST_F(KvStoreTest, FreshLoadCreatesTheTableAndGivesNothing) {
  auto loaded = kv_load(database(), "app_state");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_FALSE(loaded.value().has_value());
  ASSERT_TRUE(fs::exists(database()));
  Inspector db(database());
  EXPECT_EQ(db.rows("SELECT sql FROM sqlite_master WHERE type = 'table'"),
            std::vector<std::string>{"CREATE TABLE kv (k TEXT PRIMARY KEY, v TEXT NOT NULL, "
                                     "updated_at INTEGER NOT NULL)"});
  EXPECT_EQ(db.rows("SELECT count(*) FROM kv"), std::vector<std::string>{"0"});
}

TEST_F(KvStoreTest, SecondSaveReplacesValueAndTimeInOneRow) {
  ASSERT_TRUE(kv_save(database(), "app_state", "first", 1000).ok());
  ASSERT_TRUE(kv_save(database(), "other", "kept", 1500).ok());
  ASSERT_TRUE(kv_save(database(), "app_state", "second", 2000).ok());
  Inspector db(database());
  EXPECT_EQ(db.rows("SELECT k, v, updated_at FROM kv ORDER BY k"),
            (std::vector<std::string>{"app_state|second|2000", "other|kept|1500"}));
  EXPECT_EQ(db.rows("SELECT typeof(v), typeof(updated_at) FROM kv WHERE k = 'app_state'"),
            std::vector<std::string>{"text|integer"});
}

TEST_F(KvStoreTest, ValuesComeBackByteForByte) {
  const std::string cases[] = {
      "",
      R"({"tasks":[{"title":"写周报"}]})",
      std::string("before\0after", 12),
      std::string(3 * 1024 * 1024, 'v'),
  };
  for (const auto& value : cases) {
    SCOPED_TRACE(value.substr(0, 40));
    ASSERT_TRUE(kv_save(database(), "k", value, 1).ok());
    auto loaded = kv_load(database(), "k");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_TRUE(loaded.value().has_value());
    EXPECT_EQ(*loaded.value(), value);
  }
}

TEST_F(KvStoreTest, LibraryErrorTextIsTheFailure) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> arrange;
    const char* error;
  };
  const Case cases[] = {
      {"path is a folder",
       [](const fs::path& root) {
         fs::create_directory(root / "folder.db");
         return root / "folder.db";
       },
       "unable to open database file"},
      {"file is not a database",
       [](const fs::path& root) {
         write_file(root / "junk.db", std::string(4096, 'j'));
         return root / "junk.db";
       },
       "file is not a database"},
      {"folder missing", [](const fs::path& root) { return root / "missing" / "hemiao.db"; },
       "unable to open database file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = c.arrange(folder_.path());
    auto loaded = kv_load(file, "k");
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), c.error);
    auto saved = kv_save(file, "k", "v", 1);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), c.error);
  }
}

TEST_F(KvStoreTest, WaitsForAnotherConnectionsLock) {
  ASSERT_TRUE(kv_save(database(), "k", "before", 1).ok());
  Inspector other(database());
  ASSERT_EQ(sqlite3_exec(other.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The lock is released well inside the busy timeout; without one the save would fail at once.
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other.get(), "COMMIT", nullptr, nullptr, nullptr);
  });
  auto saved = kv_save(database(), "k", "after", 2);
  release.join();
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(kv_load(database(), "k").value(), std::optional<std::string>("after"));
}

// ---- the kept connection -------------------------------------------------------------

// A database of SQLite's default page size holding one row, as older versions made it.
void make_small_page_database(const fs::path& file, const std::string& value) {
  write_file(file, "");  // the inspector opens without creating
  Inspector db(file);
  sqlite3_exec(db.get(),
               "PRAGMA page_size=4096; CREATE TABLE kv (k TEXT PRIMARY KEY, v TEXT NOT NULL, "
               "updated_at INTEGER NOT NULL)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db.get(), "INSERT INTO kv VALUES ('app_state', ?1, 7)", -1, &raw, nullptr);
  sqlite3_bind_text(raw, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  sqlite3_step(raw);
  sqlite3_finalize(raw);
}

TEST_F(KvStoreTest, KeptConnectionHoldsNoLockBetweenCalls) {
  KvStore store;
  ASSERT_TRUE(store.save(database(), "app_state", "saved", 1).ok());
  ASSERT_TRUE(store.load(database(), "app_state").ok());
  // Another process may write at once: neither statement still holds the file.
  Inspector other(database());
  ASSERT_EQ(sqlite3_exec(other.get(), "BEGIN EXCLUSIVE; UPDATE kv SET v = 'other'; COMMIT", nullptr,
                         nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(other.get());
  EXPECT_EQ(store.load(database(), "app_state").value(), std::optional<std::string>("other"));
  // The rollback journal is gone after each commit: the data is the one file.
  EXPECT_EQ(other.rows("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
  EXPECT_FALSE(fs::exists(database().string() + "-journal"));
  EXPECT_FALSE(fs::exists(database().string() + "-wal"));
}

// Linux only: Windows lets nobody replace or delete a file that the connection holds open.
#ifndef _WIN32
TEST_F(KvStoreTest, FileReplacedWhileOpenIsOpenedAgain) {
  KvStore store;
  ASSERT_TRUE(store.save(database(), "app_state", "before", 1).ok());
  // The user copies a backup over the database while the program runs.
  const fs::path backup = folder_.path() / "backup.db";
  ASSERT_TRUE(kv_save(backup, "app_state", "restored", 2).ok());
  fs::rename(backup, database());
  EXPECT_EQ(store.load(database(), "app_state").value(), std::optional<std::string>("restored"));
  ASSERT_TRUE(store.save(database(), "app_state", "after", 3).ok());
  EXPECT_EQ(kv_load(database(), "app_state").value(), std::optional<std::string>("after"));
  // Deleted while open: made again, not written into the file that is gone.
  fs::remove(database());
  ASSERT_TRUE(store.save(database(), "app_state", "new file", 4).ok());
  EXPECT_EQ(kv_load(database(), "app_state").value(), std::optional<std::string>("new file"));
}
#endif  // Linux only

TEST_F(KvStoreTest, OlderFileIsRebuiltInLargePagesKeepingItsRows) {
  const std::string value(200 * 1024, 'x');
  make_small_page_database(database(), value);
  KvStore store;
  EXPECT_TRUE(store.load(database(), "app_state").value() == value);
  Inspector db(database());
  EXPECT_EQ(db.rows("PRAGMA page_size"), std::vector<std::string>{std::to_string(kKvPageSize)});
  EXPECT_EQ(db.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(db.rows("SELECT updated_at FROM kv"), std::vector<std::string>{"7"});
}

TEST_F(KvStoreTest, KeptConnectionMovesToANewPathAndRecoversFromFailures) {
  KvStore store;
  const fs::path other = folder_.path() / "other.db";
  ASSERT_TRUE(store.save(database(), "k", "first", 1).ok());
  ASSERT_TRUE(store.save(other, "k", "second", 2).ok());
  EXPECT_EQ(kv_load(database(), "k").value(), std::optional<std::string>("first"));
  EXPECT_EQ(kv_load(other, "k").value(), std::optional<std::string>("second"));
  // A folder where the file should be fails with the library's text; once it is gone again,
  // the next call works.
  ASSERT_TRUE(store.load(database(), "k").ok());  // lets go of other.db
  fs::remove(other);
  fs::create_directory(other);
  auto failed = store.save(other, "k", "third", 3);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "unable to open database file");
  fs::remove(other);
  ASSERT_TRUE(store.save(other, "k", "fourth", 4).ok());
  EXPECT_EQ(store.load(other, "k").value(), std::optional<std::string>("fourth"));
}

}  // namespace
}  // namespace hm::storage
