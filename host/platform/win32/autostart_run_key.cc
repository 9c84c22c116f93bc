#include "platform/win32/autostart_run_key.h"

#include <windows.h>

#include "core/win32_text.h"

namespace hm {

namespace {

std::wstring value_name() { return win32::widen(kAppId); }

}  // namespace

std::wstring run_key_command(const std::filesystem::path& executable) {
  return L"\"" + executable.wstring() + L"\" --autostart";
}

bool RunKeyAutostart::is_enabled() const {
  return RegGetValueW(HKEY_CURRENT_USER, key_path_.c_str(), value_name().c_str(), RRF_RT_REG_SZ,
                      nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

Result<void> RunKeyAutostart::enable() {
  auto executable = paths_.executable_path();
  if (!executable) return Failure{"找不到程序路径"};
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, key_path_.c_str(), 0, nullptr, 0,
                                   KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return Failure{"写入失败：" + win32::error_text(status)};
  const std::wstring command = run_key_command(*executable);
  status = RegSetValueExW(key, value_name().c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return Failure{"写入失败：" + win32::error_text(status)};
  return {};
}

Result<void> RunKeyAutostart::disable() {
  const LSTATUS status =
      RegDeleteKeyValueW(HKEY_CURRENT_USER, key_path_.c_str(), value_name().c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    return Failure{"删除自启动项失败：" + win32::error_text(status)};
  }
  return {};
}

}  // namespace hm
