// How SQLite's journal modes, sync settings, page sizes and caches serve the kv table's one large
// value: each setting saves a value whose bytes change every time (so no page is left as it
// was) on one open connection with the statement prepared once, and prints the median and the
// range of the save's time beside the floor, the same bytes written to a file and synced.
//
//   hm_kv_tuning_bench [MiB ...]      (default: 1 10)
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/floors.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Setting {
  const char* name;
  const char* pragmas;   // run once after opening, before the table exists
  bool fresh = false;    // a new connection for every save, as one per command
  bool release = false;  // the connection's cache handed back after every save
};

constexpr Setting kSettings[] = {
    {"delete journal, full sync, 4 KiB pages (SQLite's defaults)", "PRAGMA synchronous=FULL"},
    {"delete journal, full sync, 64 KiB pages, 128 MiB cache",
     "PRAGMA page_size=65536; PRAGMA cache_size=-131072; PRAGMA synchronous=FULL"},
    {"delete journal, full sync, 64 KiB pages, a new connection each save",
     "PRAGMA page_size=65536; PRAGMA cache_size=-131072; PRAGMA synchronous=FULL", true},
    {"delete journal, full sync, 64 KiB pages, cache released after each save",
     "PRAGMA page_size=65536; PRAGMA cache_size=-131072; PRAGMA synchronous=FULL", false, true},
    {"truncate journal, full sync, 64 KiB pages, 128 MiB cache",
     "PRAGMA page_size=65536; PRAGMA cache_size=-131072; PRAGMA journal_mode=TRUNCATE; "
     "PRAGMA synchronous=FULL"},
    {"wal, full sync, 4 KiB pages", "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL"},
    {"wal, full sync, 64 KiB pages, 128 MiB cache",
     "PRAGMA page_size=65536; PRAGMA cache_size=-131072; PRAGMA journal_mode=WAL; "
     "PRAGMA synchronous=FULL"},
    {"wal, full sync, 64 KiB pages, checkpoint after each save",
     "PRAGMA page_size=65536; PRAGMA cache_size=-131072; PRAGMA journal_mode=WAL; "
     "PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0"},
};

using hm::bench::Spread;

void print(const char* name, const Spread& f, double floor) {
  std::printf("  %-62s %8.2f ms (%.2f–%.2f)  %5.2f× the floor\n", name, f.median_ms, f.low_ms,
              f.high_ms, floor > 0 ? f.median_ms / floor : 0.0);
}

Spread upserts(const fs::path& folder, const Setting& setting, std::size_t bytes, int runs) {
  const fs::path file = folder / "kv.db";
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  const bool checkpoint_each =
      std::string(setting.pragmas).find("wal_autocheckpoint=0") != std::string::npos;
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  auto open = [&] {
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, setting.pragmas, nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY, v TEXT NOT NULL, updated_at "
                 "INTEGER NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v3(db,
                       "INSERT INTO kv (k, v, updated_at) VALUES (?1, ?2, ?3)\n"
                       "         ON CONFLICT(k) DO UPDATE SET v = ?2, updated_at = ?3",
                       -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  };
  auto close = [&] {
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
  };
  open();
  std::vector<double> times;
  for (int n = -1; n < runs; ++n) {  // the first save makes the row and is not counted
    const std::string value = hm::bench::changed_text(bytes, n + 1);
    const auto start = Clock::now();
    if (setting.fresh && n >= 0) open();
    sqlite3_bind_text(statement, 1, "app_state", -1, SQLITE_STATIC);
    sqlite3_bind_text64(statement, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int64(statement, 3, n + 2);
    if (sqlite3_step(statement) != SQLITE_DONE) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    sqlite3_reset(statement);
    if (checkpoint_each) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, 0, 0);
    if (setting.release) sqlite3_db_release_memory(db);
    if (setting.fresh) close();
    if (n >= 0) times.push_back(hm::bench::ms_between(start, Clock::now()));
  }
  if (!setting.fresh) close();
  return hm::bench::spread(times);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1, 10};
  std::string pattern = (fs::temp_directory_path() / "hm-kv-tuning-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;
  for (std::size_t mib : sizes) {
    const std::size_t bytes = mib << 20;
    const int runs = mib <= 1 ? 21 : mib <= 10 ? 9 : 5;
    std::printf("%zu MiB value, %d saves of changed bytes each\n", mib, runs);
    const Spread floor = hm::bench::write_and_sync_floor(folder, bytes, runs);
    print("floor: write + fsync + rename", floor, floor.median_ms);
    for (const Setting& setting : kSettings) {
      print(setting.name, upserts(folder, setting, bytes, runs), floor.median_ms);
    }
  }
  fs::remove_all(folder);
  return 0;
}
