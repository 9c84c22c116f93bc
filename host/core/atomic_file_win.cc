// The Windows implementation of the whole-file writes: a temporary file in the target's folder
// (so the move never crosses a volume), written, flushed to disk and moved over the target with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
#include <windows.h>

#include <atomic>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/atomic_file.h"
#include "core/stale_temporary_file.h"
#include "core/win32_text.h"

namespace hm {

namespace {

namespace fs = std::filesystem;

constexpr std::wstring_view kTemporaryPrefix = L".hm-tmp-";

// Taken before main() runs, so every temporary file this process writes is younger.
const fs::file_time_type kProcessStart = fs::file_time_type::clock::now();

std::string error_text(DWORD code) { return win32::error_text(code); }

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// A temporary file that is removed again unless it was moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) : handle_(INVALID_HANDLE_VALUE) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path candidate = target.parent_path() / (std::wstring(kTemporaryPrefix) +
                                                   std::to_wstring(GetCurrentProcessId()) + L"-" +
                                                   std::to_wstring(counter++));
      HANDLE file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        path_ = std::move(candidate);
        handle_.reset(file);
        return;
      }
      error_ = GetLastError();
      if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) return;
    }
  }
  ~TemporaryFile() {
    handle_.reset(INVALID_HANDLE_VALUE);
    if (!path_.empty() && !kept_) DeleteFileW(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool valid() const { return handle_.get() != INVALID_HANDLE_VALUE; }
  DWORD open_error() const { return error_; }

  // Answers 0 or the error code.
  DWORD write(const char* data, std::size_t size) {
    while (size > 0) {
      const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(handle_.get(), data, part, &written, nullptr)) return GetLastError();
      data += written;
      size -= written;
    }
    return 0;
  }

  // Flushes, closes and moves the file over `target`. Answers 0 or the error code.
  DWORD commit(const fs::path& target) {
    if (!FlushFileBuffers(handle_.get())) return GetLastError();
    handle_.reset(INVALID_HANDLE_VALUE);
    // A reader that has the target open (a virus scanner, a backup tool, another of our threads)
    // makes the replacement fail for as long as it holds it: that is tried again for a while.
    for (int attempt = 0;; ++attempt) {
      if (MoveFileExW(path_.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        kept_ = true;
        return 0;
      }
      const DWORD error = GetLastError();
      if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == 500) {
        return error;
      }
      Sleep(1);
    }
  }

 private:
  fs::path path_;
  Handle handle_;
  DWORD error_ = 0;
  bool kept_ = false;
};

// The writer's process id of a name ".hm-tmp-PID-N", or nothing for any other name.
std::optional<DWORD> temporary_file_writer(std::wstring_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  const auto dash = name.find(L'-');
  if (dash == 0 || dash == std::wstring_view::npos || dash + 1 == name.size()) return std::nullopt;
  if (name.find_first_not_of(L"0123456789", dash + 1) != std::wstring_view::npos) {
    return std::nullopt;
  }
  const std::wstring_view digits = name.substr(0, dash);
  if (digits.find_first_not_of(L"0123456789") != std::wstring_view::npos) return std::nullopt;
  const std::string ascii(digits.begin(), digits.end());
  DWORD pid = 0;
  auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), pid);
  if (error != std::errc() || end != ascii.data() + ascii.size() || pid == 0) return std::nullopt;
  return pid;
}

bool process_runs(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace

bool detail::is_stale_temporary_file(const fs::directory_entry& entry) {
  auto writer = temporary_file_writer(entry.path().filename().native());
  if (!writer) return false;
  std::error_code ec;
  if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return false;
  if (*writer != GetCurrentProcessId()) return !process_runs(*writer);
  // An earlier process that had this process's id wrote its files before this one began.
  const auto written = fs::last_write_time(entry.path(), ec);
  return !ec && written < kProcessStart;
}

Result<void> write_file_atomically(const fs::path& path, std::string_view bytes) {
  TemporaryFile temp(path);
  if (!temp.valid()) return Failure{error_text(temp.open_error())};
  if (DWORD err = temp.write(bytes.data(), bytes.size()); err != 0) {
    return Failure{error_text(err)};
  }
  if (DWORD err = temp.commit(path); err != 0) return Failure{error_text(err)};
  return {};
}

Result<void> copy_file_atomically(const fs::path& from, const fs::path& to) {
  Handle source(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (source.get() == INVALID_HANDLE_VALUE) return Failure{error_text(GetLastError())};
  TemporaryFile temp(to);
  if (!temp.valid()) return Failure{error_text(temp.open_error())};
  std::string buffer(1 << 16, '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return Failure{error_text(GetLastError())};
    }
    if (got == 0) break;
    if (DWORD err = temp.write(buffer.data(), got); err != 0) return Failure{error_text(err)};
  }
  if (DWORD err = temp.commit(to); err != 0) return Failure{error_text(err)};
  return {};
}

}  // namespace hm
