#pragma once

#include <filesystem>
#include <string>

#include "platform/autostart.h"
#include "platform/system_paths.h"

namespace hm {

// An XDG autostart entry: <config home>/autostart/cn.hemiao.hmdesktop.desktop.
class XdgAutostart final : public Autostart {
 public:
  explicit XdgAutostart(const SystemPaths& paths) : paths_(paths) {}

  bool is_enabled() const override;
  Result<void> enable() override;
  Result<void> disable() override;

 private:
  std::filesystem::path entry_path() const;
  const SystemPaths& paths_;
};

// The text of a desktop entry that runs `executable --autostart` (Exec quoted by the entry rules).
std::string autostart_entry_text(const std::filesystem::path& executable);

}  // namespace hm
