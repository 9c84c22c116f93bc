#include "desktop/desk_commands.h"

namespace hm::desktop {

void install_desk_commands(CommandTable& table, DeskWindows& desk) {
  (void)table.set_handler("drag_begin", [&desk](const Args& args) -> Result<Json> {
    return Json(desk.drag_begin(args.text("which")));
  });
  (void)table.set_handler("drag_end", [&desk](const Args&) -> Result<Json> {
    desk.drag_end();
    return Json(nullptr);
  });
  struct Row {
    const char* name;
    DeskWindow which;
    bool show;
  };
  static constexpr Row kRows[] = {
      {"show_pet_window", DeskWindow::kPet, true},
      {"hide_pet_window", DeskWindow::kPet, false},
      {"show_card_window", DeskWindow::kCard, true},
      {"hide_card_window", DeskWindow::kCard, false},
  };
  for (const Row& row : kRows) {
    (void)table.set_handler(row.name, [&desk, row](const Args&) -> Result<Json> {
      if (row.show) {
        desk.show(row.which);
      } else {
        desk.hide(row.which);
      }
      return Json(nullptr);
    });
  }
}

}  // namespace hm::desktop
