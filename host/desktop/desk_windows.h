#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/desk_corners.h"
#include "desktop/desk_placement.h"
#include "desktop/drag_state.h"
#include "platform/clock.h"
#include "platform/window_system.h"

namespace hm::desktop {

inline constexpr std::string_view kPetTitle = "zi";
inline constexpr std::string_view kCardTitle = "禾苗 · 桌面卡片";

enum class DeskWindow { kPet, kCard };

// How each desk window is named in the placement files, found, placed and logged.
struct DeskNames {
  std::string_view setting;  // on/off name in "windows.cfg"
  std::string_view label;    // window label, also its key in "windows.json"
  std::string_view title;
  CornerRow row;  // default corner when shown
  Layer layer;
  std::string_view not_found;
  std::string_view shown;
};

const DeskNames& names_of(DeskWindow which);

using Logger = std::function<void(std::string_view message)>;

// The native show and hide of the pet and the card, their drag and the recording of their
// moves. Callable from any thread. Each drag runs on a thread of its own; the destructor ends
// every drag and waits for its thread.
class DeskWindows {
 public:
  DeskWindows(WindowSystem& windows, const DeskPlacement& placement, const Clock& clock,
              Logger log);
  ~DeskWindows();
  DeskWindows(const DeskWindows&) = delete;
  DeskWindows& operator=(const DeskWindows&) = delete;

  // Switches the window's setting on, then places it at its recorded corner (else its default
  // one) in its layer and shows it without the focus. A missing window is logged.
  void show(DeskWindow which);
  // Switches the window's setting off, then hides it.
  void hide(DeskWindow which);
  // The window's on/off setting.
  bool switched_on(DeskWindow which) const;

  // `which` "pet" drags the pet, anything else the card. False when the window is missing or
  // its rectangle or the cursor cannot be read.
  bool drag_begin(std::string_view which);
  void drag_end();
  // Records a moved corner of "pet" or "deskcard"; other labels are ignored.
  void window_moved(std::string_view label, Point corner);

  DragState& drag_state() { return drag_; }
  // Waits until every drag thread has ended (they end on release or after drag_end).
  void join_drags();

 private:
  struct DragThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void follow_pointer();

  WindowSystem& windows_;
  const DeskPlacement& placement_;
  const Clock& clock_;
  Logger log_;
  DragState drag_;
  std::mutex threads_mutex_;  // guards threads_
  std::vector<DragThread> threads_;
};

}  // namespace hm::desktop
