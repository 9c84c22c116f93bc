// The readers of "windows.json" and "windows.cfg". Input: a file's text, read as both.
// Recording a corner into any text must give a file that reads back that corner and keeps the
// other window's entry; the on/off file written from what was read must read the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/placement_files.h"

using hm::storage::Corner;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto card = hm::storage::position_from_text(text, "deskcard");
  (void)hm::storage::position_from_text(text, "pet");
  const Corner corner{static_cast<std::int32_t>(size) - 300, -7};
  const std::string recorded = hm::storage::placement_text_with(text, "pet", corner);
  if (hm::storage::position_from_text(recorded, "pet") != corner) __builtin_trap();
  if (hm::storage::position_from_text(recorded, "deskcard") != card) __builtin_trap();

  const bool pet_on = hm::storage::on_off_from_text(text, "pet");
  const bool card_on = hm::storage::on_off_from_text(text, "card");
  const std::string written = hm::storage::on_off_text(pet_on, card_on);
  if (hm::storage::on_off_from_text(written, "pet") != pet_on ||
      hm::storage::on_off_from_text(written, "card") != card_on) {
    __builtin_trap();
  }
  return 0;
}
