#include "desktop/desk_windows.h"

#include <utility>

namespace hm::desktop {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kDragPoll{8};
constexpr std::int64_t kQuietAfterBeginMs = 4000;
constexpr std::int64_t kQuietWhileMovingMs = 1500;
constexpr std::int64_t kQuietAfterReleaseMs = 900;
constexpr std::int64_t kQuietAfterEndMs = 800;

}  // namespace

const DeskNames& names_of(DeskWindow which) {
  static constexpr DeskNames kPet{"pet",
                                  "pet",
                                  kPetTitle,
                                  CornerRow::kPetShown,
                                  Layer::kTopmost,
                                  "pet hwnd not found",
                                  "pet shown (native)"};
  static constexpr DeskNames kCard{"card",
                                   "deskcard",
                                   kCardTitle,
                                   CornerRow::kCardShown,
                                   Layer::kBottom,
                                   "card hwnd not found",
                                   "card shown (native)"};
  return which == DeskWindow::kPet ? kPet : kCard;
}

DeskWindows::DeskWindows(WindowSystem& windows, const DeskPlacement& placement, const Clock& clock,
                         Logger log)
    : windows_(windows), placement_(placement), clock_(clock), log_(std::move(log)) {}

DeskWindows::~DeskWindows() {
  drag_.end(clock_.now_ms());
  join_drags();
}

void DeskWindows::show(DeskWindow which) {
  const DeskNames& names = names_of(which);
  placement_.set_on_off(names.setting, true);
  auto window = windows_.find_own_window(names.title);
  if (!window) {
    log_(names.not_found);
    return;
  }
  Point corner = placement_.read_position(names.label)
                     .value_or(default_corner(windows_.primary_monitor(), names.row));
  windows_.place(*window, names.layer, corner);
  windows_.place(*window, names.layer, std::nullopt);
  windows_.show_without_focus(*window);
  log_(names.shown);
}

void DeskWindows::hide(DeskWindow which) {
  const DeskNames& names = names_of(which);
  placement_.set_on_off(names.setting, false);
  if (auto window = windows_.find_own_window(names.title)) windows_.hide(*window);
}

bool DeskWindows::switched_on(DeskWindow which) const {
  return placement_.read_on_off(names_of(which).setting);
}

bool DeskWindows::drag_begin(std::string_view which) {
  const bool pet = which == "pet";
  auto window =
      windows_.find_own_window(names_of(pet ? DeskWindow::kPet : DeskWindow::kCard).title);
  if (!window) return false;
  auto rect = windows_.rect(*window);
  auto cursor = windows_.cursor();
  if (!rect || !cursor) return false;
  drag_.begin({*window, {rect->left, rect->top}, *cursor, pet},
              clock_.now_ms() + kQuietAfterBeginMs);

  std::lock_guard lock(threads_mutex_);
  // Threads of drags that ended are joined here, so they never pile up.
  std::erase_if(threads_, [](DragThread& t) {
    if (!t.done->load()) return false;
    t.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  threads_.push_back({std::thread([this, done] {
                        follow_pointer();
                        done->store(true);
                      }),
                      done});
  return true;
}

void DeskWindows::follow_pointer() {
  while (true) {
    clock_.sleep_for(kDragPoll);
    if (!windows_.left_button_down()) break;
    auto cursor = windows_.cursor();
    if (!cursor) break;
    auto step = drag_.follow(*cursor);
    if (!step) break;
    windows_.place(step->window, step->pet ? Layer::kTopmost : Layer::kBottom, step->corner);
    drag_.set_quiet_until_ms(clock_.now_ms() + kQuietWhileMovingMs);
  }
  drag_.end(clock_.now_ms() + kQuietAfterReleaseMs);
}

void DeskWindows::drag_end() { drag_.end(clock_.now_ms() + kQuietAfterEndMs); }

void DeskWindows::window_moved(std::string_view label, Point corner) {
  if (label == "pet" || label == "deskcard") placement_.record_position(label, corner);
}

void DeskWindows::join_drags() {
  // A drag may begin while the others are joined; its thread is joined in the next round.
  while (true) {
    std::vector<DragThread> threads;
    {
      std::lock_guard lock(threads_mutex_);
      threads.swap(threads_);
    }
    if (threads.empty()) return;
    for (auto& t : threads) t.thread.join();
  }
}

}  // namespace hm::desktop
