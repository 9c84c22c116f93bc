// Figures for the usage store: usage_list over a full seven-day store, and the sampler's CPU time
// for one hour of steps (360 samples, saves included). The samples carry their own times (from
// March 2024), so the figures do not depend on the day they are taken.
//
//   ./build/bench/sampler/hm_sampler_bench [--quick] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../quick_run.h"
#include "core/command_rows.h"
#include "desktop/activity_sampler.h"
#include "desktop/usage_commands.h"
#include "platform/fake/fake_idle_monitor.h"

namespace hm::desktop {
namespace {

constexpr std::int64_t kStart = 1'709'510'400'000;  // 2024-03-04 00:00 UTC
constexpr std::int64_t kStepMs = 10'000;

// Two windows that take turns every minute, half a minute off the bucket edges: a window change
// every minute on top of one slice per five-minute bucket.
ForegroundSample sample_at(std::int64_t now) {
  const bool editor = ((now + 30'000) / 60'000) % 2 == 0;
  return editor
             ? ForegroundSample{true, 1000, "/usr/share/code/code", "usage_store.cc - 禾苗 - Code"}
             : ForegroundSample{true, 1001, "/usr/lib/firefox-esr/firefox-esr",
                                "哔哩哔哩 (゜-゜)つロ 干杯~ — Mozilla Firefox"};
}

// How much the store holds: seven days, or one hour in a quick run.
std::int64_t g_filled_ms = kKeepMs;

// The store's days of samples every ten seconds; returns the time of the next sample.
std::int64_t fill_store(UsageStore& store) {
  std::int64_t now = kStart;
  for (; now < kStart + g_filled_ms; now += kStepMs) {
    (void)sampling_step(now, sample_at(now), 1, store);
  }
  return now;
}

void BM_UsageListFullStore(benchmark::State& state) {
  UsageStore store;  // in memory: the steps that fill it write nothing
  (void)fill_store(store);
  CommandTable table;
  add_command_rows(table);
  fake::FakeIdleMonitor monitor;
  IdleDetection idle(monitor);
  install_usage_commands(table, store, idle, nullptr);
  const Json args{{"since", 0}};
  std::size_t answer_bytes = 0;
  for (auto _ : state) {
    auto result = table.dispatch("usage_list", args);
    answer_bytes = result.value().get_ref<const std::string&>().size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["slices"] = static_cast<double>(store.slices().size());
  state.counters["answer_bytes"] = static_cast<double>(answer_bytes);
}

// The same, plus the reply as a transport would send it (the text escaped once more as JSON).
void BM_UsageListFullStoreAsReply(benchmark::State& state) {
  UsageStore store;
  (void)fill_store(store);
  CommandTable table;
  add_command_rows(table);
  fake::FakeIdleMonitor monitor;
  IdleDetection idle(monitor);
  install_usage_commands(table, store, idle, nullptr);
  const Json args{{"since", 0}};
  std::size_t reply_bytes = 0;
  for (auto _ : state) {
    auto result = table.dispatch("usage_list", args);
    const std::string reply = Json{{"ok", true}, {"result", result.value()}}.dump();
    reply_bytes = reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
}

// One hour of sampling (360 steps) on a full store; with_file: the saves every 30 s write
// "usage.json" to a temporary folder.
void BM_SamplerHourOnFullStore(benchmark::State& state) {
  const bool with_file = state.range(0) != 0;
  const auto folder =
      std::filesystem::temp_directory_path() / ("hm-sampler-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  UsageStore store;
  std::int64_t now = fill_store(store);
  if (with_file) store.open(folder / "usage.json", 0);
  // open() read no file; put the samples back without saving.
  if (with_file) now = fill_store(store);
  for (auto _ : state) {
    for (int step = 0; step < 360; ++step, now += kStepMs) {
      (void)sampling_step(now, sample_at(now), 1, store);
    }
  }
  state.counters["slices"] = static_cast<double>(store.slices().size());
  std::filesystem::remove_all(folder);
}
}  // namespace
}  // namespace hm::desktop

int main(int argc, char** argv) {
  using namespace hm::desktop;
  const bool quick = take_quick_flag(argc, argv);
  if (quick) g_filled_ms = 3'600'000;
  std::vector<benchmark::internal::Benchmark*> cases = {
      benchmark::RegisterBenchmark("BM_UsageListFullStore", BM_UsageListFullStore),
      benchmark::RegisterBenchmark("BM_UsageListFullStoreAsReply", BM_UsageListFullStoreAsReply),
      benchmark::RegisterBenchmark("BM_SamplerHourOnFullStore", BM_SamplerHourOnFullStore)
          ->ArgName("with_file")
          ->Arg(0)
          ->Arg(1),
  };
  for (auto* bench : cases) {
    bench->Unit(benchmark::kMillisecond);
    if (quick) bench->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
