// state_save through the whole command path (argument checks, data directory resolution with its
// write test and read-me, a fresh connection, the table statement, the upsert) beside a bare
// upsert of the same bytes into a database that stays open. Prints the ratio at each size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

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

std::string value_of(std::int64_t bytes) {
  std::string value(static_cast<std::size_t>(bytes), 'a');
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>('a' + (i * 7) % 26);
  return value;
}

void BM_StateSaveCommand(benchmark::State& state) {
  TempFolder folder;
  TempRootedPaths paths(folder.path());
  hm::SystemClock clock;
  hm::PosixProcessLauncher launcher;
  hm::Platform platform{clock, paths, launcher};
  hm::CommandTable table;
  hm::add_command_rows(table);
  hm::storage::install_storage_commands(table, platform);
  const hm::Json args = {{"key", "app_state"}, {"value", value_of(state.range(0))}};
  for (auto _ : state) {
    // A transport hands dispatch a freshly parsed object; making that copy is not the command's.
    state.PauseTiming();
    hm::Json fresh = args;
    state.ResumeTiming();
    auto result = table.dispatch("state_save", std::move(fresh));
    if (!result.ok()) {
      state.SkipWithError(result.error().c_str());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_BareUpsert(benchmark::State& state) {
  TempFolder folder;
  sqlite3* raw = nullptr;
  sqlite3_open_v2((folder.path() / "hemiao.db").c_str(), &raw,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, sqlite3_close_v2);
  sqlite3_exec(raw,
               "CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY, v TEXT NOT NULL, updated_at "
               "INTEGER NOT NULL)",
               nullptr, nullptr, nullptr);
  const std::string value = value_of(state.range(0));
  std::int64_t now = 1;
  for (auto _ : state) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO kv (k, v, updated_at) VALUES (?1, ?2, ?3)\n"
                       "         ON CONFLICT(k) DO UPDATE SET v = ?2, updated_at = ?3",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, "app_state", -1, SQLITE_STATIC);
    sqlite3_bind_text64(statement, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int64(statement, 3, now++);
    int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
      state.SkipWithError(sqlite3_errmsg(raw));
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t kMiB = 1024 * 1024;
BENCHMARK(BM_StateSaveCommand)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareUpsert)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);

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
      if (single || mean) times_[run.run_name.str()] = run.GetAdjustedRealTime();
    }
  }
  void PrintRatios() const {
    for (const char* size : {"1048576", "10485760"}) {
      auto command = times_.find(std::string("BM_StateSaveCommand/") + size);
      auto bare = times_.find(std::string("BM_BareUpsert/") + size);
      if (command == times_.end() || bare == times_.end() || bare->second <= 0) continue;
      std::printf("state_save %s bytes: command %.2f ms, bare upsert %.2f ms, ratio %.2f\n", size,
                  command->second, bare->second, command->second / bare->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

// The floors beside the figures above: the bare upsert of changed bytes on an open connection in
// the host's settings, and the bytes written and synced (bench/support/floors.h).
void PrintFloors(const RatioReporter::Times& times) {
  TempFolder folder;
  for (const std::int64_t size : {kMiB, 10 * kMiB}) {
    const auto bytes = static_cast<std::size_t>(size);
    const int runs = size <= kMiB ? 15 : 7;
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
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  PrintFloors(reporter.times());
  benchmark::Shutdown();
  return 0;
}
