#include "platform/win32/process_launcher_win.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string_view>

#include "core/win32_text.h"

namespace hm {

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// An inheritable handle to the NUL device.
Handle open_null(DWORD access) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE handle = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Only the handles in `inherited` reach the child, whatever else of this process is inheritable.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    initialised_ = true;
    if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                  handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      list_ = list;
    }
  }
  ~InheritedHandles() {
    if (initialised_) {
      DeleteProcThreadAttributeList(
          reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()));
    }
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  bool initialised_ = false;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The name of an environment entry; Windows' hidden entries ("=C:=C:\\…") begin with "=".
std::wstring_view name_of(std::wstring_view entry) { return entry.substr(0, entry.find(L'=', 1)); }

// This process's environment with `added` ("NAME=value") put in, each replacing its name, as
// CreateProcessW takes it: entries sorted by name without letter case, each ended by a NUL, the
// whole by one more. Empty when nothing is added: the program inherits this environment.
std::wstring environment_block_with(const std::vector<std::string>& added) {
  if (added.empty()) return {};
  std::vector<std::wstring> entries;
  for (const auto& entry : added) entries.push_back(win32::widen(entry));
  const std::size_t own = entries.size();
  if (wchar_t* current = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) {
      bool replaced = false;
      for (std::size_t i = 0; i < own; ++i) {
        const auto name = name_of(entries[i]);
        const auto other = name_of(entry);
        replaced = replaced ||
                   (name.size() == other.size() &&
                    CompareStringOrdinal(name.data(), static_cast<int>(name.size()), other.data(),
                                         static_cast<int>(other.size()), TRUE) == CSTR_EQUAL);
      }
      if (!replaced) entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(current);
  }
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(name_of(a).size()), b.data(),
                                static_cast<int>(name_of(b).size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

}  // namespace

std::wstring command_line_of(const std::vector<std::string>& argv) {
  std::wstring line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) line += L' ';
    append_quoted(line, win32::widen(argv[i]));
  }
  return line;
}

bool WindowsProcessLauncher::detach(const std::vector<std::string>& argv,
                                    const DetachedLaunch& how) {
  std::wstring line = command_line_of(argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring block = environment_block_with(how.environment);
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                      block.empty() ? nullptr : block.data(), nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::optional<ProcessOutcome> WindowsProcessLauncher::run(const std::vector<std::string>& argv,
                                                          std::chrono::milliseconds limit) {
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return std::nullopt;
  Handle output_read(read_end);
  Handle output_write(write_end);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  Handle input = open_null(GENERIC_READ);
  Handle error = open_null(GENERIC_WRITE);
  if (!input || !error) return std::nullopt;

  InheritedHandles inherited({input.get(), write_end, error.get()});
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = write_end;
  startup.StartupInfo.hStdError = error.get();
  startup.lpAttributeList = inherited.list();
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
  if (startup.lpAttributeList != nullptr) flags |= EXTENDED_STARTUPINFO_PRESENT;

  std::wstring line = command_line_of(argv);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &startup.StartupInfo, &info)) {
    return std::nullopt;
  }
  Handle process(info.hProcess);
  CloseHandle(info.hThread);
  output_write.reset();  // the child holds the only write end now: its end closes the pipe

  // The output is read as it comes, without blocking: the loop ends when the pipe breaks (every
  // write end closed), or once the program has ended and nothing more is waiting (a program it
  // started may hold the pipe on), or at the time limit.
  constexpr std::size_t kMaxOutput = 1 << 20;
  ProcessOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool timed_out = false;
  bool ended = false;
  for (;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(read_end, nullptr, 0, nullptr, &waiting, nullptr)) break;
    if (waiting > 0) {
      char buffer[4096];
      DWORD got = 0;
      const DWORD take = waiting < sizeof buffer ? waiting : static_cast<DWORD>(sizeof buffer);
      if (!ReadFile(read_end, buffer, take, &got, nullptr) || got == 0) break;
      if (outcome.output.size() < kMaxOutput) outcome.output.append(buffer, got);
      continue;
    }
    if (ended) break;
    // One more look at the pipe after the end, for what was written just before it.
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
      ended = true;
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      break;
    }
    WaitForSingleObject(process.get(), 2);
  }
  if (!timed_out) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    timed_out = WaitForSingleObject(process.get(),
                                    static_cast<DWORD>(left.count() > 0 ? left.count() : 0)) !=
                WAIT_OBJECT_0;
  }
  if (timed_out) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 5000);
  }

  DWORD code = 0;
  outcome.exit_code =
      !timed_out && GetExitCodeProcess(process.get(), &code) ? static_cast<int>(code) : -1;
  if (outcome.output.size() > kMaxOutput) outcome.output.resize(kMaxOutput);
  return outcome;
}

}  // namespace hm
