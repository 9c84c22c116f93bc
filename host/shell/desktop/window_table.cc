#include "shell/desktop/window_table.h"

namespace hm::desktop {

const WindowSpec* find_window_spec(std::string_view label) {
  for (const auto& spec : kWindowTable) {
    if (spec.label == label) return &spec;
  }
  return nullptr;
}

}  // namespace hm::desktop
