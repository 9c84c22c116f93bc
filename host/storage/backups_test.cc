#include "storage/backups.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/testing/test_folder.h"
#include "platform/fake/fake_platform.h"
#include "storage/kv_store.h"

namespace hm::storage {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

// Midday UTC of a calendar day, in milliseconds since the epoch.
std::int64_t midday_ms(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  sys_days date =
      year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  return duration_cast<milliseconds>((date + hours{12}).time_since_epoch()).count();
}

std::string dated(int day) {
  char name[32];
  std::snprintf(name, sizeof name, "hemiao-202401%02d.db", day);
  return name;
}

class BackupsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  fs::path database() const { return folder_.path() / "hemiao.db"; }
  fs::path backups() const { return folder_.path() / "backups"; }
  std::vector<std::string> backup_names() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(backups(), ec)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TestFolder folder_;
  fake::FakeClock clock_{midday_ms(2024, 1, 17)};
};

TEST_F(BackupsTest, MissingOrEmptyDatabaseMakesNoCopyAndPrunesNothing) {
  struct Case {
    const char* name;
    bool create_empty_file;
  };
  const Case cases[] = {{"no database", false}, {"0-byte database", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    const fs::path db = folder.path() / "hemiao.db";
    if (c.create_empty_file) write_file(db, "");
    for (int day = 1; day <= 16; ++day) write_file(folder.path() / "backups" / dated(day), "old");

    make_startup_backups(db, clock_);
    EXPECT_FALSE(fs::exists(folder.path() / "hemiao.db.bak"));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(folder.path() / "backups"), fs::directory_iterator()),
        16);
  }
}

TEST_F(BackupsTest, ThreeStartsInOneDayKeepTheFirstDatedCopyAndTheLatestBak) {
  for (const char* content : {"start 1", "start 2", "start 3"}) {
    write_file(database(), content);
    make_startup_backups(database(), clock_);
    clock_.advance_ms(60 * 60 * 1000);
    EXPECT_EQ(read_file(folder_.path() / "hemiao.db.bak"), content);
  }
  EXPECT_EQ(backup_names(), std::vector<std::string>{"hemiao-20240117.db"});
  EXPECT_EQ(read_file(backups() / "hemiao-20240117.db"), "start 1");
}

#ifndef _WIN32
// Linux only: a process made with fork() that dies in the middle of a write.

// The integrity check of a database file and its "app_state" value, read from a copy of the file
// alone, as someone restoring a backup would open it.
std::pair<std::string, std::string> check_copy(const fs::path& file, const fs::path& scratch) {
  fs::copy_file(file, scratch, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  sqlite3_open_v2(scratch.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  auto first = [db](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return text;
  };
  std::pair<std::string, std::string> out{first("PRAGMA integrity_check"),
                                          first("SELECT v FROM kv WHERE k = 'app_state'")};
  sqlite3_close(db);
  return out;
}

TEST_F(BackupsTest, CopiesOfADatabaseWhoseLastWriteWasCutOffAreWhole) {
  const std::string saved(300'000, 'a');
  ASSERT_TRUE(kv_save(database(), "app_state", saved, 1).ok());
  // A process that dies in the middle of a large write: with a one-page cache its changed pages
  // reach the file before the commit, and the journal that undoes them stays behind.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(database().c_str(), &db);
    sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN; UPDATE kv SET v = printf('%.*c', 300000, 'b');",
                 nullptr, nullptr, nullptr);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(fs::exists(folder_.path() / "hemiao.db-journal"));

  make_startup_backups(database(), clock_);
  const fs::path scratch = folder_.path() / "scratch.db";
  for (const fs::path& copy :
       {folder_.path() / "hemiao.db.bak", backups() / "hemiao-20240117.db", database()}) {
    SCOPED_TRACE(copy.filename().string());
    auto [integrity, value] = check_copy(copy, scratch);
    EXPECT_EQ(integrity, "ok");
    EXPECT_TRUE(value == saved) << "the copy holds a torn value";
  }
}

#endif  // Linux only

TEST_F(BackupsTest, DatedCopyIsNamedByTheLocalDate) {
  // 23:30 UTC on the 16th is already the 17th at UTC+8.
  fake::FakeClock east(midday_ms(2024, 1, 16) + (11 * 60 + 30) * 60 * 1000, 8 * 60);
  write_file(database(), "db");
  make_startup_backups(database(), east);
  EXPECT_EQ(backup_names(), std::vector<std::string>{"hemiao-20240117.db"});
}

TEST_F(BackupsTest, PrunesToTheFourteenSmallestNamesWithExtensionDb) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;
    std::vector<std::string> removed;  // expected to be gone afterwards
  };
  std::vector<std::string> sixteen;
  for (int day = 1; day <= 16; ++day) sixteen.push_back(dated(day));
  std::vector<std::string> thirteen(sixteen.begin(), sixteen.begin() + 13);

  auto with = [](std::vector<std::string> names, std::initializer_list<const char*> extra) {
    names.insert(names.end(), extra.begin(), extra.end());
    return names;
  };
  const Case cases[] = {
      {"16 copies and a new day", sixteen, {dated(1), dated(2), dated(3)}},
      {"user's own .db sorting first counts and goes",
       with(thirteen, {"aaa-mine.db"}),
       {"aaa-mine.db"}},
      {"user's own .db sorting last counts and stays", with(thirteen, {"zzz-mine.db"}), {dated(1)}},
      {"upper-case .DB is neither counted nor deleted", with(thirteen, {"hemiao-20231231.DB"}), {}},
      {"other extensions are ignored", with(thirteen, {"notes.txt", "a.db.bak"}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(backups());
    for (const auto& name : c.existing) write_file(backups() / name, "old");
    write_file(database(), "today");

    make_startup_backups(database(), clock_);

    std::vector<std::string> expected = c.existing;
    expected.push_back("hemiao-20240117.db");
    for (const auto& gone : c.removed) std::erase(expected, gone);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(backup_names(), expected);
    EXPECT_EQ(read_file(backups() / "hemiao-20240117.db"), "today");
  }
}

}  // namespace
}  // namespace hm::storage
