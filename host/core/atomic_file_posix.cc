// The POSIX implementation of the whole-file writes: a temporary file in the target's folder
// (so the rename never crosses a file system), written, flushed to disk and renamed over.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/atomic_file.h"
#include "core/stale_temporary_file.h"

namespace hm {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryPrefix = ".hm-tmp-";

// Taken before main() runs, so every temporary file this process writes is younger.
const fs::file_time_type kProcessStart = fs::file_time_type::clock::now();

std::string errno_text(int err) { return std::error_code(err, std::system_category()).message(); }

// Owns a file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { close_now(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes and reports the close's own error (delayed write errors show up here).
  int close_now() {
    if (fd_ < 0) return 0;
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// A temporary file that is removed again unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      // A short name of its own, so a target name near the length limit still gets a temp file.
      std::filesystem::path candidate =
          target.parent_path() / (std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                                  std::to_string(counter++));
      int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        path_ = std::move(candidate);
        fd_ = std::make_unique<FileDescriptor>(fd);
        return;
      }
      error_ = errno;
      if (error_ != EEXIST) return;
    }
  }
  ~TemporaryFile() {
    if (fd_) fd_->close_now();
    if (!path_.empty() && !kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool valid() const { return fd_ != nullptr; }
  int open_error() const { return error_; }
  int fd() const { return fd_->get(); }
  const std::filesystem::path& path() const { return path_; }

  // Flushes, closes and renames the file over `target`. Answers 0 or the errno.
  int commit(const std::filesystem::path& target) {
    if (::fsync(fd_->get()) != 0) return errno;
    if (int err = fd_->close_now(); err != 0) return err;
    if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
    kept_ = true;
    return 0;
  }

 private:
  std::filesystem::path path_;
  std::unique_ptr<FileDescriptor> fd_;
  int error_ = 0;
  bool kept_ = false;
};

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// The writer's process id of a name ".hm-tmp-PID-N", or nothing for any other name.
std::optional<pid_t> temporary_file_writer(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  const auto dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return std::nullopt;
  if (name.find_first_not_of("0123456789", dash + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  pid_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
  return pid;
}

bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

bool detail::is_stale_temporary_file(const fs::directory_entry& entry) {
  auto writer = temporary_file_writer(entry.path().filename().native());
  if (!writer) return false;
  std::error_code ec;
  if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return false;
  if (*writer != ::getpid()) return !process_runs(*writer);
  // An earlier process that had this process's id wrote its files before this one began.
  const auto written = fs::last_write_time(entry.path(), ec);
  return !ec && written < kProcessStart;
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  TemporaryFile temp(path);
  if (!temp.valid()) return Failure{errno_text(temp.open_error())};
  if (int err = write_all(temp.fd(), bytes.data(), bytes.size()); err != 0) {
    return Failure{errno_text(err)};
  }
  if (int err = temp.commit(path); err != 0) return Failure{errno_text(err)};
  return {};
}

Result<void> copy_file_atomically(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return Failure{errno_text(errno)};
  TemporaryFile temp(to);
  if (!temp.valid()) return Failure{errno_text(temp.open_error())};
  std::string buffer(1 << 16, '\0');
  for (;;) {
    ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure{errno_text(errno)};
    }
    if (got == 0) break;
    if (int err = write_all(temp.fd(), buffer.data(), static_cast<std::size_t>(got)); err != 0) {
      return Failure{errno_text(err)};
    }
  }
  if (int err = temp.commit(to); err != 0) return Failure{errno_text(err)};
  return {};
}

}  // namespace hm
