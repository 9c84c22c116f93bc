#pragma once

// The floors the host's benches print beside their figures: what the disk costs for the bytes
// alone, measured the cheapest honest way. Each is timed over `runs` rounds whose bytes change
// every round, so no layer below can skip a write; the figures are the median and the range.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace hm::bench {

struct Spread {
  double median_ms = 0;
  double low_ms = 0;
  double high_ms = 0;
};

inline Spread spread(std::vector<double> times) {
  if (times.empty()) return {};
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front(), times.back()};
}

inline double ms_between(std::chrono::steady_clock::time_point from,
                         std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// `bytes` of text whose every byte differs from round n-1's, and whose size differs a little.
inline std::string changed_text(std::size_t bytes, int round) {
  std::string text(bytes + static_cast<std::size_t>(round % 3), 'a');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(round)) % 26);
  }
  return text;
}

// The bytes written to a new file in `folder`, synced, and renamed over the last one.
inline Spread write_and_sync_floor(const std::filesystem::path& folder, std::size_t bytes,
                                   int runs) {
  std::vector<double> times;
  const std::string temporary = (folder / "floor.tmp").string();
  const std::string final_name = (folder / "floor").string();
  for (int round = 0; round < runs; ++round) {
    const std::string text = changed_text(bytes, round);
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    ok = ok && ::rename(temporary.c_str(), final_name.c_str()) == 0;
    times.push_back(ms_between(start, std::chrono::steady_clock::now()));
    if (!ok) std::perror("write and sync floor");
  }
  std::filesystem::remove(final_name);
  return spread(times);
}

// The bare upsert into a kv table on one open connection with the statement prepared once, in
// the host's settings (64 KiB pages, a cache for a whole save, rollback journal, full sync).
inline Spread bare_upsert_floor(const std::filesystem::path& folder, std::size_t bytes, int runs) {
  const std::filesystem::path file = folder / "floor.db";
  std::error_code ec;
  std::filesystem::remove(file, ec);
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db,
               "PRAGMA page_size=65536; PRAGMA cache_size=-131072; PRAGMA journal_mode=DELETE; "
               "PRAGMA synchronous=FULL; CREATE TABLE kv (k TEXT PRIMARY KEY, v TEXT NOT NULL, "
               "updated_at INTEGER NOT NULL)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v3(db,
                     "INSERT INTO kv (k, v, updated_at) VALUES (?1, ?2, ?3)\n"
                     "         ON CONFLICT(k) DO UPDATE SET v = ?2, updated_at = ?3",
                     -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
  std::vector<double> times;
  for (int round = -1; round < runs; ++round) {  // the first makes the row and is not counted
    const std::string text = changed_text(bytes, round + 1);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_bind_text(upsert, 1, "app_state", -1, SQLITE_STATIC);
    sqlite3_bind_text64(upsert, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int64(upsert, 3, round + 2);
    if (sqlite3_step(upsert) != SQLITE_DONE) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    sqlite3_reset(upsert);
    if (round >= 0) times.push_back(ms_between(start, std::chrono::steady_clock::now()));
  }
  sqlite3_finalize(upsert);
  sqlite3_close_v2(db);
  std::filesystem::remove(file, ec);
  return spread(times);
}

inline void print_figure(const char* name, const Spread& figure) {
  std::printf("  %-58s %8.2f ms (%.2f–%.2f)\n", name, figure.median_ms, figure.low_ms,
              figure.high_ms);
}

}  // namespace hm::bench
