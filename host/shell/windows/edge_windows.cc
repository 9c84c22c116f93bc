#include "shell/windows/edge_windows.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "shell/windows/webview_windows.h"

namespace hm::windows {

namespace {

constexpr std::chrono::milliseconds kOpenWait{10000};
constexpr std::chrono::milliseconds kLookAgain{100};

HWND hwnd_of(WindowId window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

}  // namespace

EdgeWindows::EdgeWindows(EdgeBrowser& browser, WindowSystem& windows, desktop::DeskWindows& desk,
                         std::string page, std::string token)
    : browser_(browser),
      windows_(windows),
      desk_(desk),
      page_(std::move(page)),
      token_(std::move(token)) {}

std::string EdgeWindows::address_of(std::string_view window) const {
  return page_address(page_, token_, window);
}

std::optional<WindowId> EdgeWindows::open_and_wait(std::string_view title,
                                                   const AppWindow& window) {
  std::lock_guard lock(opening_);
  if (auto found = windows_.find_own_window(title)) return found;
  if (!browser_.open(window)) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + kOpenWait;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kLookAgain);
    if (auto found = windows_.find_own_window(title)) return found;
  }
  return std::nullopt;
}

void EdgeWindows::show(desktop::DeskWindow which) {
  const desktop::DeskNames& names = desktop::names_of(which);
  const bool pet = which == desktop::DeskWindow::kPet;
  // The table's sizes: 220 × 250 for the pet, 372 × 560 for the card.
  (void)open_and_wait(names.title,
                      {address_of(pet ? "pet" : "card"), pet ? 220 : 372, pet ? 250 : 560, {}});
  desk_.show(which);
}

bool EdgeWindows::show_main() {
  auto main = open_and_wait(kMainTitle, {address_of("main"), 1320, 860, {}});
  if (!main) return false;
  HWND window = hwnd_of(*main);
  ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window);
  return true;
}

void EdgeWindows::hide_main() {
  if (auto main = windows_.find_own_window(kMainTitle)) ShowWindow(hwnd_of(*main), SW_HIDE);
}

void EdgeWindows::close_all() {
  for (std::string_view title : {kMainTitle, desktop::kPetTitle, desktop::kCardTitle}) {
    if (auto window = windows_.find_own_window(title)) {
      PostMessageW(hwnd_of(*window), WM_CLOSE, 0, 0);
    }
  }
}

}  // namespace hm::windows
