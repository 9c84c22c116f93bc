#include "shell/windows/edge_browser.h"

#include <windows.h>

#include <system_error>

#include "core/utf8_path.h"
#include "platform/win32/process_launcher_win.h"

namespace hm::windows {

namespace {

std::optional<std::filesystem::path> app_paths_entry(HKEY root) {
  wchar_t value[MAX_PATH * 2];
  DWORD size = sizeof value;
  if (RegGetValueW(root, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe",
                   nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> known_folder_edge(const wchar_t* variable) {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(variable, folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return std::filesystem::path(folder) / L"Microsoft" / L"Edge" / L"Application" / L"msedge.exe";
}

}  // namespace

std::vector<std::string> edge_app_arguments(const AppWindow& window,
                                            const std::filesystem::path& profile) {
  std::vector<std::string> arguments = {
      "--app=" + window.url,
      "--user-data-dir=" + utf8_text(profile),
      "--no-first-run",
      "--no-default-browser-check",
      "--window-size=" + std::to_string(window.width) + "," + std::to_string(window.height),
  };
  if (window.position) {
    arguments.push_back("--window-position=" + std::to_string(window.position->x) + "," +
                        std::to_string(window.position->y));
  }
  return arguments;
}

std::filesystem::path find_edge() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (auto entry = app_paths_entry(root)) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(*entry, ec)) return *entry;
    }
  }
  for (const wchar_t* variable : {L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA"}) {
    if (auto candidate = known_folder_edge(variable)) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(*candidate, ec)) return *candidate;
    }
  }
  return L"msedge";
}

struct EdgeBrowser::Process {
  HANDLE handle = nullptr;
  DWORD pid = 0;
  ~Process() {
    if (handle != nullptr) CloseHandle(handle);
  }
  bool running() const { return WaitForSingleObject(handle, 0) == WAIT_TIMEOUT; }
};

EdgeBrowser::EdgeBrowser(std::filesystem::path edge, std::filesystem::path profile)
    : edge_(std::move(edge)), profile_(std::move(profile)) {}

EdgeBrowser::~EdgeBrowser() = default;

bool EdgeBrowser::open(const AppWindow& window) {
  std::vector<std::string> argv = {utf8_text(edge_)};
  for (auto& argument : edge_app_arguments(window, profile_)) argv.push_back(std::move(argument));
  std::wstring line = command_line_of(argv);
  const std::wstring program = edge_.is_absolute() ? edge_.wstring() : std::wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr,
                      FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  auto process = std::make_unique<Process>();
  process->handle = info.hProcess;
  process->pid = info.dwProcessId;
  std::lock_guard lock(mutex_);
  // Processes that ended are let go; holding their handles would only keep their ids taken.
  std::erase_if(processes_, [](const auto& known) { return !known->running(); });
  processes_.push_back(std::move(process));
  return true;
}

bool EdgeBrowser::owns(std::uint32_t pid) const {
  std::lock_guard lock(mutex_);
  for (const auto& process : processes_) {
    if (process->pid == pid && process->running()) return true;
  }
  return false;
}

}  // namespace hm::windows
