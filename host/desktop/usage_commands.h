#pragma once

#include "core/command_table.h"
#include "desktop/activity_rules.h"
#include "desktop/idle_detection.h"
#include "desktop/usage_store.h"
#include "platform/foreground_probe.h"

namespace hm::desktop {

// The failure of `usage_idle` for minutes outside 0 to 60.
inline constexpr const char* kIdleMinutesInvalid = "离开多久算空闲：只能是 0（关闭）到 60 分钟";

// Fills the handlers of `usage_list`, `usage_clear`, `usage_idle` (the idle-detection setting),
// `usage_status` (what the probe and the idle monitor can see) and `usage_install_helper`.
// `probe` may be null (no sampler): the status then names no probe. Everything passed must
// outlive `table`'s use.
void install_usage_commands(CommandTable& table, UsageStore& store, IdleDetection& idle,
                            ForegroundProbe* probe);

// Fills the handlers of the user's rules for filing programs: `usage_rules` (the rules, as the
// JSON text of a list, in front of the built-in table for every sample from now on),
// `usage_rule_defaults` (the built-in table) and `usage_recategorize` (files the slices from
// `since` on again by the rules as they are now; answers how many changed). `store` and `rules`
// must outlive `table`'s use.
void install_rule_commands(CommandTable& table, UsageStore& store, CategoryRules& rules);

}  // namespace hm::desktop
