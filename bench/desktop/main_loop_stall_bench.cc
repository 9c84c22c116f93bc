// The longest stall of a GLib main loop while state_save messages of 1, 10 and 64 MiB run back
// to back through the desktop program's real path after the web view: the message text read on
// the command worker (read_bridge_message), the real storage commands on the kept connection,
// and the answer posted back to the loop. A 1 ms timer on the loop measures the stalls: the
// longest gap between two of its ticks, less the 1 ms it waits. Beside it, the same saves run
// on the loop itself, as when every command ran on the main thread.
//
//   hm_main_loop_stall_bench [MiB ...]      (default: 1 10 64)
#include <glib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/command_rows.h"
#include "core/command_runner.h"
#include "platform/idle_monitor.h"
#include "platform/linux/clock_linux.h"
#include "platform/linux/process_launcher_posix.h"
#include "platform/linux/system_paths_linux.h"
#include "shell/desktop/desktop_rules.h"
#include "shell/desktop/glib_main_loop.h"
#include "storage/storage_commands.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class TempRootedPaths final : public hm::SystemPaths {
 public:
  explicit TempRootedPaths(fs::path root) : root_(std::move(root)) {}
  std::optional<fs::path> executable_path() const override { return root_ / "app" / "hmdesktop"; }
  std::optional<fs::path> roaming_app_data() const override { return root_ / "roaming"; }
  fs::path temp_dir() const override { return root_; }
  bool user_can_write(const fs::path&) const override { return true; }

 private:
  fs::path root_;
};

// A state document of `bytes` whose text changes with `n`, as the page's message.
std::string message_of(std::size_t bytes, int n) {
  std::string document = "{\"tasks\":[";
  const std::string task =
      "{\"title\":\"整理第" + std::to_string(n) + "周的周报\",\"done\":false},";
  while (document.size() < bytes) document += task;
  document.back() = ']';
  document += '}';
  return hm::Json{{"kind", "cmd"},
                  {"name", "state_save"},
                  {"args", {{"key", "app_state"}, {"value", document}}}}
      .dump();
}

struct Figures {
  double longest_stall_ms = 0;
  double median_save_ms = 0;
  double run_ms = 0;
};

// Ticks every millisecond and keeps the longest gap.
struct StallMeter {
  Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  double longest_ms = 0;
  static gboolean tick(gpointer self) {
    auto* meter = static_cast<StallMeter*>(self);
    const auto now = Clock::now();
    const double gap = std::chrono::duration<double, std::milli>(now - meter->last).count() - 1.0;
    meter->longest_ms = std::max(meter->longest_ms, gap);
    meter->last = now;
    return G_SOURCE_CONTINUE;
  }
};

Clock::time_point meter_start(const StallMeter& meter) { return meter.start; }

Figures run(std::size_t mib, int saves, bool on_worker) {
  std::string pattern = (fs::temp_directory_path() / "hm-stall-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::exit(1);
  const fs::path root = pattern;
  TempRootedPaths paths(root);
  hm::SystemClock clock;
  hm::PosixProcessLauncher launcher;
  hm::NoIdleMonitor idle;
  hm::Platform platform{clock, paths, launcher, idle};
  hm::CommandTable table;
  hm::add_command_rows(table);
  hm::storage::install_storage_commands(table, platform);

  std::vector<std::string> messages;
  for (int n = 0; n <= saves; ++n) messages.push_back(message_of(mib << 20, n));
  hm::desktop::GlibMainLoop main;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<double> save_ms;
  StallMeter meter;
  {
    hm::CommandRunner runner(table, &main);
    // The first save makes the row and the file; it is not counted.
    std::function<void(int)> send = [&](int n) {
      if (n > saves) {
        g_main_loop_quit(loop);
        return;
      }
      const auto sent = Clock::now();
      auto done = [&, n, sent](const hm::Result<hm::Json>& outcome) {
        std::string text = hm::desktop::answer_json(outcome).dump();
        main.post([&, n, sent, text] {
          if (text != R"({"ok":true,"value":null})") std::fprintf(stderr, "%s\n", text.c_str());
          if (n > 0) {
            save_ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
          }
          if (n == 0) meter = StallMeter{};
          send(n + 1);
        });
      };
      std::string& text = messages[static_cast<std::size_t>(n)];
      if (on_worker) {
        runner.submit_unread(
            [&text]() -> hm::Result<hm::CommandRunner::Call> {
              auto request = hm::desktop::read_bridge_message(text);
              if (!request) return hm::Failure{request.error()};
              return hm::CommandRunner::Call{request.value().name, std::move(request.value().args)};
            },
            done);
      } else {
        auto request = hm::desktop::read_bridge_message(text);
        done(table.dispatch(request.value().name, std::move(request.value().args)));
      }
    };
    g_timeout_add(1, &StallMeter::tick, &meter);
    main.post([&] { send(0); });
    g_main_loop_run(loop);
  }
  const double run_ms =
      std::chrono::duration<double, std::milli>(Clock::now() - meter_start(meter)).count();
  g_main_loop_unref(loop);
  fs::remove_all(root);
  std::sort(save_ms.begin(), save_ms.end());
  return {meter.longest_ms, save_ms.empty() ? 0 : save_ms[save_ms.size() / 2], run_ms};
}

// The floor: the longest stall of the same loop with nothing to do, over `ms`. On a busy
// machine the loop's thread waits for a core now and then whatever it runs.
double idle_stall(double ms) {
  GMainContext* context = g_main_context_default();
  StallMeter meter;
  guint source = g_timeout_add(1, &StallMeter::tick, &meter);
  const auto end = Clock::now() + std::chrono::duration<double, std::milli>(ms);
  while (Clock::now() < end) g_main_context_iteration(context, TRUE);
  g_source_remove(source);
  return meter.longest_ms;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1, 10, 64};
  std::printf("state_save back to back; a 1 ms timer on the GLib main loop measures its stalls\n");
  for (std::size_t mib : sizes) {
    const int saves = mib <= 1 ? 20 : mib <= 10 ? 10 : 4;
    const Figures worker = run(mib, saves, true);
    const double floor = idle_stall(worker.run_ms);
    const Figures main_thread = run(mib, saves, false);
    std::printf(
        "%3zu MiB, %2d saves: on the worker: longest stall %6.2f ms (save %.1f ms), floor (the "
        "idle loop as long) %5.2f ms, ratio %.2f; on the main loop: longest stall %7.2f ms\n",
        mib, saves, worker.longest_stall_ms, worker.median_save_ms, floor,
        floor > 0 ? worker.longest_stall_ms / floor : 0.0, main_thread.longest_stall_ms);
  }
  return 0;
}
