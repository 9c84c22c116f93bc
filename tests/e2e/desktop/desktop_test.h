#pragma once

// The fixture of the desktop end-to-end cases: an Xvfb display with openbox and a fresh folder
// for one installation of hmdesktop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "desktop_session.h"

namespace hm::testing {

inline constexpr const char* kMain = "禾苗桌面助手";
inline constexpr const char* kSplash = "hm-splash";
inline constexpr const char* kPet = "zi";
inline constexpr const char* kCard = "禾苗 · 桌面卡片";
inline constexpr const char* kTrayTooltip = "禾苗桌面助手 · 点我回来";

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = std::string("hm-desktop-e2e-") + std::to_string(getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    root_ = std::filesystem::temp_directory_path() / name;
  }
  void TearDown() override {
    if (HasFailure()) return;  // keep the folder to look at
    // WebKit's helper processes may still be writing their data folder for a moment after the
    // host is gone; a folder that cannot be removed yet is left behind, not a failure.
    for (int attempt = 0; attempt < 20; ++attempt) {
      std::error_code ec;
      std::filesystem::remove_all(root_, ec);
      if (!ec) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  void close_window(const DesktopHost& host, const std::string& title) {
    auto w = host.window(title);
    ASSERT_TRUE(w) << title;
    x_.x({"wmctrl", "-i", "-c", w->id});
  }

  std::filesystem::path root_;
  XSession x_;
};

}  // namespace hm::testing
