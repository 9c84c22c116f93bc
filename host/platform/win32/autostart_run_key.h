#pragma once

#include <filesystem>
#include <string>

#include "platform/autostart.h"
#include "platform/system_paths.h"

namespace hm {

// The start-at-login entry as the value "cn.hemiao.hmdesktop" (REG_SZ) of the user's
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run key, holding `"EXE" --autostart`.
// `key_path` below HKCU may be another key for tests.
class RunKeyAutostart final : public Autostart {
 public:
  static constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

  explicit RunKeyAutostart(const SystemPaths& paths, std::wstring key_path = kRunKey)
      : paths_(paths), key_path_(std::move(key_path)) {}

  bool is_enabled() const override;
  Result<void> enable() override;
  Result<void> disable() override;

 private:
  const SystemPaths& paths_;
  std::wstring key_path_;
};

// The command the Run value holds: the executable in double quotes, then " --autostart".
std::wstring run_key_command(const std::filesystem::path& executable);

}  // namespace hm
