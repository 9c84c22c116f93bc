#pragma once

#include <functional>
#include <memory>

#include "core/command_table.h"
#include "desktop/card_keeper.h"
#include "desktop/desk_windows.h"
#include "platform/clock.h"
#include "platform/window_system.h"
#include "shell/desktop/desk_placement_files.h"
#include "storage/placement_files.h"

namespace hm::desktop {

// Runs a task on the GTK main loop; safe from any thread.
using PostToMain = std::function<void(std::function<void()>)>;

// The desk windows of the desktop program: the native window system, with GTK moving, stacking,
// showing and hiding this program's own windows on its main loop; the native show, hide and
// drag of the pet and the card; their commands; and the card keeper.
class DeskHost {
 public:
  DeskHost(const storage::PlacementFiles& files, const Clock& clock, Logger log, PostToMain post);
  ~DeskHost();
  DeskHost(const DeskHost&) = delete;
  DeskHost& operator=(const DeskHost&) = delete;

  DeskWindows& desk() { return desk_; }
  // Fills the handlers of the drag and the show and hide commands.
  void install_commands(CommandTable& table);
  // On the main loop, once the windows exist: remembers the scale GTK draws at and starts the
  // card keeper's thread (once; later calls do nothing).
  void start();

 private:
  class GtkToolkit;

  std::unique_ptr<GtkToolkit> toolkit_;
  std::unique_ptr<WindowSystem> windows_;
  DeskPlacementFiles placement_;
  const Clock& clock_;
  Logger log_;
  DeskWindows desk_;
  std::unique_ptr<CardKeeperThread> keeper_;  // last: stops first
};

}  // namespace hm::desktop
