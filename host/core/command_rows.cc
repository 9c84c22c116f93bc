#include "core/command_rows.h"

namespace hm {

void add_command_rows(CommandTable& table) {
  using T = ArgType;
  constexpr CommandThread kMain = CommandThread::kMain;
  struct Row {
    const char* name;
    std::vector<ArgSpec> schema;
    CommandThread thread = CommandThread::kWorker;
  };
  const Row rows[] = {
      {"app_ready", {}, kMain},
      {"hide_main", {}, kMain},
      // On the worker: it ends the process only after the saves sent before it.
      {"quit_app", {}},
      {"hm_log", {{"msg", T::kText}}},
      {"state_load", {{"key", T::kText}}},
      {"state_save", {{"key", T::kText}, {"value", T::kText}}},
      {"data_dir", {}},
      {"open_dir", {{"path", T::kText}}},
      // `encoding`: left out or "utf-8-bom" puts a byte-order mark in front; "utf-8" does not.
      {"export_file", {{"name", T::kText}, {"content", T::kText}, {"encoding", T::kOptionalText}}},
      {"usage_list", {{"since", T::kInteger}}},
      {"usage_clear", {{"since", T::kInteger}}},
      // 0 turns idle detection off; else the minutes without input that count as away.
      {"usage_idle", {{"minutes", T::kInteger}}},
      {"usage_status", {}},
      {"usage_install_helper", {}},
      // The user's rules for filing programs, as the JSON text of a list.
      {"usage_rules", {{"rules", T::kText}}},
      {"usage_rule_defaults", {}},
      {"usage_recategorize", {{"since", T::kInteger}}},
      {"drag_begin", {{"which", T::kText}}, kMain},
      {"drag_end", {}, kMain},
      {"show_pet_window", {}, kMain},
      {"hide_pet_window", {}, kMain},
      {"show_card_window", {}, kMain},
      {"hide_card_window", {}, kMain},
      // A notification on the desktop (a due task, the end of a focus run): true when shown.
      {"notify", {{"title", T::kText}, {"body", T::kOptionalText}}, kMain},
      {"set_desktop_wallpaper", {{"data", T::kBytes}, {"ext", T::kOptionalText}}},
      {"set_desktop_wallpaper_b64", {{"data", T::kText}}},
      {"update_current", {}},
      {"build_info", {}},
      {"update_check", {{"channel", T::kOptionalText}}},
      // `signature` is what the update check gave; a program that trusts update keys needs it.
      {"update_download",
       {{"url", T::kText},
        {"sha256", T::kText},
        {"version", T::kText},
        {"signature", T::kOptionalText}}},
      {"update_install", {{"path", T::kText}}},
      // `method` may be left out or null: the relay then sends POST.
      {"net_request",
       {{"url", T::kText},
        {"method", T::kOptionalText},
        {"body", T::kOptionalText},
        {"token", T::kOptionalText}}},
  };
  for (const auto& row : rows) {
    // The names above are distinct, so add cannot fail here.
    (void)table.add(row.name, row.schema, nullptr, row.thread);
  }
}

}  // namespace hm
