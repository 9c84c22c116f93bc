#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_notifier.h"

namespace hm::fake {

// Records the notifications the back end was handed, and answers `answer`.
class FakeDesktopNotifier final : public DesktopNotifier {
 public:
  bool answer = true;

  std::vector<std::pair<std::string, std::string>> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 protected:
  bool notify_impl(const std::string& title, const std::string& body) override {
    std::lock_guard lock(mutex_);
    shown_.emplace_back(title, body);
    return answer;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> shown_;
};

}  // namespace hm::fake
