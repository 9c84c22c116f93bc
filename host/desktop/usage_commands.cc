#include "desktop/usage_commands.h"

namespace hm::desktop {

void install_usage_commands(CommandTable& table, UsageStore& store, IdleDetection& idle,
                            ForegroundProbe* probe) {
  // The answer is a text holding the JSON array; the UI parses it itself.
  (void)table.set_handler("usage_list", [&store](const Args& args) -> Result<Json> {
    return Json(store.list_json(args.integer("since")));
  });
  (void)table.set_handler("usage_clear", [&store](const Args& args) -> Result<Json> {
    store.clear_since(args.integer("since"));
    return Json(nullptr);
  });
  (void)table.set_handler("usage_idle", [&idle](const Args& args) -> Result<Json> {
    const std::int64_t minutes = args.integer("minutes");
    if (minutes < 0 || minutes > kMaxIdleAfterMinutes) return Failure{kIdleMinutesInvalid};
    idle.set_after(std::chrono::minutes(minutes));
    return Json(nullptr);
  });
  (void)table.set_handler("usage_status", [&idle, probe](const Args&) -> Result<Json> {
    const ProbeStatus status = probe != nullptr ? probe->status() : ProbeStatus{"none", false};
    return Json{{"probe", status.backend},
                {"sees_foreground", status.sees_foreground},
                {"helper_installable", status.helper_installable},
                {"idle", idle.monitor().backend()},
                {"idle_after_min", idle.after().count()}};
  });
  (void)table.set_handler("usage_install_helper", [probe](const Args&) -> Result<Json> {
    if (probe == nullptr) return Failure{"这个桌面环境不需要安装扩展"};
    auto installed = probe->install_helper();
    if (!installed) return Failure{installed.error()};
    return Json(installed.value());
  });
}

void install_rule_commands(CommandTable& table, UsageStore& store, CategoryRules& rules) {
  (void)table.set_handler("usage_rules", [&rules](const Args& args) -> Result<Json> {
    auto read = user_rules_from_json(args.text("rules"));
    if (!read) return Failure{read.error()};
    rules.set(std::move(read).value());
    return Json(nullptr);
  });
  (void)table.set_handler("usage_rule_defaults",
                          [](const Args&) -> Result<Json> { return builtin_rules_json(); });
  (void)table.set_handler("usage_recategorize", [&store, &rules](const Args& args) -> Result<Json> {
    const std::size_t changed =
        store.recategorize(args.integer("since"), [&rules](const UsageSlice& s) {
          return rules.classify(lower_case(s.app), lower_case(s.title));
        });
    return Json(changed);
  });
}

}  // namespace hm::desktop
