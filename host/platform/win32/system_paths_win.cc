#include "platform/win32/system_paths_win.h"

#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <system_error>

namespace hm {

namespace {

struct CoTaskMemDeleter {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

}  // namespace

std::optional<std::filesystem::path> WindowsSystemPaths::executable_path() const {
  // Long paths may exceed MAX_PATH: grow the buffer until the name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  while (buffer.size() <= 32768) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> WindowsSystemPaths::roaming_app_data() const {
  wchar_t* found = nullptr;
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &found);
  std::unique_ptr<wchar_t, CoTaskMemDeleter> owned(found);
  if (FAILED(result) || found == nullptr || found[0] == L'\0') return std::nullopt;
  return std::filesystem::path(found);
}

bool WindowsSystemPaths::user_can_write(const std::filesystem::path& folder) const {
  const std::wstring probe =
      (folder / (L".hm-write-probe-" + std::to_wstring(GetCurrentProcessId()))).wstring();
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::filesystem::path WindowsSystemPaths::temp_dir() const {
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  if (!ec && !temp.empty()) return temp;
  if (auto folder = per_user_folder()) return *folder / "tmp";
  return std::filesystem::path(L"C:\\Windows\\Temp");
}

}  // namespace hm
