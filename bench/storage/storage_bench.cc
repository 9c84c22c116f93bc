// state_save through the whole command path (argument checks, data directory resolution with its
// write test and read-me, a fresh connection, the table statement, the upsert) beside a bare
// upsert of the same bytes into a database that stays open. Prints the ratio at each size.
// Every save changes the whole document, as an edit near its start does: SQLite rewrites only
// the pages whose bytes changed, so saving the same text again would measure almost no writing.
//
//   ./build/bench/storage/hm_storage_bench [--quick] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../quick_run.h"
#include "core/command_rows.h"
#include "platform/linux/clock_linux.h"
#include "platform/linux/process_launcher_posix.h"
#include "platform/linux/system_paths_linux.h"
#include "storage/storage_commands.h"
#include "support/floors.h"

namespace {

namespace fs = std::filesystem;

// The Linux folders, except that the executable is taken to live in the benchmark's temp folder.
class TempRootedPaths final : public hm::SystemPaths {
 public:
  explicit TempRootedPaths(fs::path root) : root_(std::move(root)) {}
  std::optional<fs::path> executable_path() const override { return root_ / "app" / "hmdesktop"; }
  std::optional<fs::path> roaming_app_data() const override { return root_ / "roaming"; }
  fs::path temp_dir() const override { return linux_.temp_dir(); }
  bool user_can_write(const fs::path& folder) const override {
    return linux_.user_can_write(folder);
  }

 private:
  fs::path root_;
  hm::LinuxSystemPaths linux_;
};

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "hm-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    fs::create_directories(path_ / "app");
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Set by a case that could not do its work: the run then ends with code 1.
bool g_failed = false;

void fail(benchmark::State& state, const char* why) {
  g_failed = true;
  state.SkipWithError(why);
}

// Two documents of `bytes` bytes that differ at every byte: the second is the first moved on by
// one letter. Saved in turn, each save changes every page of the stored text.
std::vector<std::string> documents_of(std::int64_t bytes) {
  std::vector<std::string> documents;
  for (std::size_t shift = 0; shift < 2; ++shift) {
    std::string value(static_cast<std::size_t>(bytes), 'a');
    for (std::size_t i = 0; i < value.size(); ++i) {
      value[i] = static_cast<char>('a' + ((i + shift) * 7) % 26);
    }
    documents.push_back(std::move(value));
  }
  return documents;
}

void BM_StateSaveCommand(benchmark::State& state) {
  TempFolder folder;
  TempRootedPaths paths(folder.path());
  hm::SystemClock clock;
  hm::PosixProcessLauncher launcher;
  hm::NoIdleMonitor idle;
  hm::Platform platform{clock, paths, launcher, idle};
  hm::CommandTable table;
  hm::add_command_rows(table);
  hm::storage::install_storage_commands(table, platform);
  const std::vector<std::string> documents = documents_of(state.range(0));
  std::size_t saves = 0;
  for (auto _ : state) {
    // A transport hands dispatch a freshly parsed object; making it is not the command's work.
    state.PauseTiming();
    hm::Json args = {{"key", "app_state"}, {"value", documents[saves++ % documents.size()]}};
    state.ResumeTiming();
    auto result = table.dispatch("state_save", std::move(args));
    if (!result.ok()) {
      fail(state, result.error().c_str());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_BareUpsert(benchmark::State& state) {
  TempFolder folder;
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2((folder.path() / "hemiao.db").c_str(), &raw,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, sqlite3_close_v2);
  if (opened != SQLITE_OK ||
      sqlite3_exec(raw,
                   "CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY, v TEXT NOT NULL, "
                   "updated_at INTEGER NOT NULL)",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    fail(state, raw != nullptr ? sqlite3_errmsg(raw) : "cannot open the database");
    return;
  }
  const std::vector<std::string> documents = documents_of(state.range(0));
  std::int64_t now = 1;
  for (auto _ : state) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO kv (k, v, updated_at) VALUES (?1, ?2, ?3)\n"
                       "         ON CONFLICT(k) DO UPDATE SET v = ?2, updated_at = ?3",
                       -1, &statement, nullptr);
    const std::string& value = documents[static_cast<std::size_t>(now) % documents.size()];
    sqlite3_bind_text(statement, 1, "app_state", -1, SQLITE_STATIC);
    sqlite3_bind_text64(statement, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int64(statement, 3, now++);
    int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
      fail(state, sqlite3_errmsg(raw));
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t kMiB = 1024 * 1024;

// Keeps the time per run of every benchmark (the mean when repeated) to print the ratios at the
// end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using Times = std::map<std::string, double>;
  const Times& times() const { return times_; }
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const bool single = run.run_type == Run::RT_Iteration && run.iterations > 0;
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (single || mean) {
        times_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
      }
    }
  }
  void PrintRatios(const std::vector<std::int64_t>& sizes) const {
    for (std::int64_t bytes : sizes) {
      const std::string size = std::to_string(bytes);
      auto command = times_.find("BM_StateSaveCommand/" + size);
      auto bare = times_.find("BM_BareUpsert/" + size);
      if (command == times_.end() || bare == times_.end() || bare->second <= 0) continue;
      std::printf("state_save %s bytes: command %.2f ms, bare upsert %.2f ms, ratio %.2f\n",
                  size.c_str(), command->second, bare->second, command->second / bare->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

// The floors beside the figures above: the bare upsert of changed bytes on an open connection in
// the host's settings, and the bytes written and synced (bench/support/floors.h).
// `runs` 0 takes 15 runs up to 1 MiB and 7 above.
void PrintFloors(const RatioReporter::Times& times, const std::vector<std::int64_t>& sizes,
                 int runs_given) {
  TempFolder folder;
  for (const std::int64_t size : sizes) {
    const auto bytes = static_cast<std::size_t>(size);
    const int runs = runs_given > 0 ? runs_given : size <= kMiB ? 15 : 7;
    const auto upsert = hm::bench::bare_upsert_floor(folder.path(), bytes, runs);
    const auto synced = hm::bench::write_and_sync_floor(folder.path(), bytes, runs);
    std::printf(
        "%lld bytes: floor: bare upsert of changed bytes %.2f ms (%.2f–%.2f), write + "
        "fsync %.2f ms (%.2f–%.2f)\n",
        static_cast<long long>(size), upsert.median_ms, upsert.low_ms, upsert.high_ms,
        synced.median_ms, synced.low_ms, synced.high_ms);
    auto command = times.find("BM_StateSaveCommand/" + std::to_string(size));
    if (command != times.end() && upsert.median_ms > 0) {
      std::printf("  state_save command / bare upsert of changed bytes: %.2f\n",
                  command->second / upsert.median_ms);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = take_quick_flag(argc, argv);
  const std::vector<std::int64_t> sizes =
      quick ? std::vector<std::int64_t>{64 * 1024} : std::vector<std::int64_t>{kMiB, 10 * kMiB};
  for (auto [name, body] : {std::pair{"BM_StateSaveCommand", &BM_StateSaveCommand},
                            std::pair{"BM_BareUpsert", &BM_BareUpsert}}) {
    for (std::int64_t size : sizes) {
      auto* bench = benchmark::RegisterBenchmark(name, body)->Arg(size);
      bench->Unit(benchmark::kMillisecond);
      if (quick) bench->Iterations(2);
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(sizes);
  PrintFloors(reporter.times(), sizes, quick ? 2 : 0);
  benchmark::Shutdown();
  return g_failed ? 1 : 0;
}
