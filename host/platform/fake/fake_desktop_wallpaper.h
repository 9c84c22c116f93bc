#pragma once

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop_wallpaper.h"

namespace hm::fake {

// Records what was asked of the desktop; show() answers from `answers` in turn (true once it
// runs out).
class FakeDesktopWallpaper final : public DesktopWallpaper {
 public:
  std::deque<bool> answers;

  void store(const std::filesystem::path& picture) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("store " + picture.string());
  }
  bool show(const std::filesystem::path& picture) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("show " + picture.string());
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace hm::fake
