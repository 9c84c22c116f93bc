#include "shell/desktop/glib_main_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/command_rows.h"
#include "core/command_runner.h"
#include "core/testing/test_folder.h"
#include "platform/fake/fake_platform.h"
#include "storage/storage_commands.h"

namespace hm::desktop {
namespace {

// The desktop program's threads in small: the GLib loop on the test's thread, the command worker
// with the real storage commands, and two page threads that send saves, loads and a window
// command; every answer comes back to the loop as the desktop transport posts it.
TEST(GlibMainLoop, CarriesCommandsAndAnswersBetweenTheLoopAndTheWorker) {
  testing::TestFolder folder;
  fake::FakePlatform fake;
  fake.paths.executable = folder.path() / "app" / "hmdesktop";
  fake.paths.temp = folder.path();
  CommandTable table;
  add_command_rows(table);
  storage::install_storage_commands(table, fake.platform);
  const std::thread::id loop_thread = std::this_thread::get_id();
  std::atomic<int> window_off_loop{0};
  ASSERT_TRUE(table
                  .set_handler("show_pet_window",
                               [&](const Args&) -> Result<Json> {
                                 if (std::this_thread::get_id() != loop_thread) ++window_off_loop;
                                 return Json(nullptr);
                               })
                  .ok());

  constexpr int kPages = 2;
  constexpr int kRounds = 40;
  constexpr int kAnswers = kPages * kRounds * 3;
  GlibMainLoop main;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int answered = 0;                // loop thread only
  std::vector<std::string> wrong;  // loop thread only
  {
    CommandRunner runner(table, &main);
    auto answer = [&](std::string expected) {
      return [&, expected](const Result<Json>& outcome) {
        const std::string got = !outcome.ok()               ? "failed: " + outcome.error()
                                : outcome.value().is_null() ? std::string("null")
                                                            : outcome.value().get<std::string>();
        main.post([&, got, expected] {
          if (std::this_thread::get_id() != loop_thread || got != expected) {
            wrong.push_back(expected + " → " + got);
          }
          if (++answered == kAnswers) g_main_loop_quit(loop);
        });
      };
    };
    std::vector<std::thread> pages;
    for (int page = 0; page < kPages; ++page) {
      pages.emplace_back([&, page] {
        const std::string key = "page" + std::to_string(page);
        for (int n = 0; n < kRounds; ++n) {
          const std::string value = key + ":" + std::to_string(n);
          runner.submit("state_save", {{"key", key}, {"value", value}}, answer("null"));
          // Read on the worker like a large message: it still follows the save.
          runner.submit_unread(
              [key]() -> Result<CommandRunner::Call> {
                return CommandRunner::Call{"state_load", {{"key", key}}};
              },
              answer(value));
          runner.submit("show_pet_window", Json::object(), answer("null"));
        }
      });
    }
    g_main_loop_run(loop);
    for (auto& t : pages) t.join();
  }
  g_main_loop_unref(loop);
  EXPECT_EQ(answered, kAnswers);
  EXPECT_EQ(window_off_loop, 0);
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong answers, the first: " << wrong.front();
}

}  // namespace
}  // namespace hm::desktop
