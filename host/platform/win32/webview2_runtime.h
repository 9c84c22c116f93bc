#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/win32/webview2_com.h"

// Finding the installed WebView2 runtime and making its environment without Microsoft's loader
// DLL: the runtime's folder from the registry, its client DLL and that DLL's entry point.
// Every failure is a text for the diagnostic log, in English like its other lines.
namespace hm::webview2 {

// The oldest runtime accepted: its third version number (the build) at least this. Older ones
// lack parts of the interfaces declared in webview2_abi.h.
inline constexpr unsigned kMinimumBuild = 1150;
// Given to the runtime as the version this program was written for
// (TargetCompatibleBrowserVersion).
inline constexpr const wchar_t* kTargetVersion = L"99.0.1150.38";

// Where a runtime installation is recorded: a key (read in the 32-bit view) whose string value
// "EBWebView" is the runtime's versioned folder.
struct RuntimeKey {
  HKEY root;
  std::wstring subkey;
  std::string name;  // for the log: "HKLM", "HKCU"
};

// The stable channel's key, machine-wide first, then per user.
std::vector<RuntimeKey> installed_runtime_keys();

// A version of four dot-separated numbers; nothing for anything else.
std::optional<std::array<unsigned, 4>> parse_version(std::string_view text);

// The runtime that will be used: its client DLL and its version.
struct Runtime {
  std::filesystem::path client_dll;
  std::string version;
  int runtime_type = 0;  // 0 installed, 1 fixed version
  std::string found_in;  // "HKLM", "HKCU" or the fixed folder's variable
};

// The client DLL of this program's architecture under a runtime folder.
std::filesystem::path client_dll_in(const std::filesystem::path& runtime_folder);

// The runtime to use: a fixed-version folder when `fixed_folder` is given (the
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER override; its version is the client DLL's file version),
// else the first of `keys` that names a folder. Fails when none is found, when the version is
// unreadable or older than kMinimumBuild, or when the client DLL is missing.
Result<Runtime> find_runtime(const std::vector<RuntimeKey>& keys,
                             const std::optional<std::filesystem::path>& fixed_folder);

// Loads the client DLL, calls its entry point with `user_data_folder`, and runs this thread's
// messages until the environment arrives or `limit` has passed. The thread must be in a
// single-threaded COM apartment. The DLL stays loaded once its entry point has been called.
Result<ComPtr<Environment>> create_environment(const Runtime& runtime,
                                               const std::filesystem::path& user_data_folder,
                                               std::chrono::milliseconds limit);

// Runs this thread's messages until `done` answers true or `limit` passes; false on time-out.
template <typename Done>
bool pump_messages_until(Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    MSG message;
    while (!done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

// "0x80004005" for the log.
std::string hresult_text(HRESULT result);

}  // namespace hm::webview2
