#include "core/atomic_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>

#include "core/testing/test_folder.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

TEST(WriteFileAtomically, LeavesExactlyTheNewContentAndNoTemporaryFile) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file yet
    std::string bytes;
  };
  const Case cases[] = {
      {"new file", nullptr, "hello"},
      {"longer file replaced by shorter", "a much longer old content", "short"},
      {"empty content", "old", ""},
      {"bytes with NUL", nullptr, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    const fs::path target = folder.path() / "file.txt";
    if (c.before != nullptr) write_file(target, c.before);
    ASSERT_TRUE(write_file_atomically(target, c.bytes).ok());
    EXPECT_EQ(read_file(target), c.bytes);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"file.txt"});
  }
}

TEST(WriteFileAtomically, FailsWithTheSystemTextAndCleansUp) {
  TestFolder folder;
  auto missing = write_file_atomically(folder.path() / "no-such-folder" / "f", "x");
  ASSERT_FALSE(missing.ok());
#ifdef _WIN32
  EXPECT_FALSE(missing.error().empty());
#else
  EXPECT_EQ(missing.error(), "No such file or directory");
#endif

  // A folder in the way: the rename fails and the temporary file is removed again.
  fs::create_directory(folder.path() / "taken");
  write_file(folder.path() / "taken" / "inside", "x");
  auto over_folder = write_file_atomically(folder.path() / "taken", "x");
  ASSERT_FALSE(over_folder.ok());
  EXPECT_FALSE(over_folder.error().empty());
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"taken"});
}

#ifndef _WIN32
// Linux only from here to the copy test: a file size limit and processes made with fork().

// Runs `write` while no file can grow past 4096 bytes, so a long write fails half way as it would
// on a full disk.
template <class Write>
Result<void> with_small_disk(Write write) {
  rlimit before{};
  if (getrlimit(RLIMIT_FSIZE, &before) != 0) return Failure{"getrlimit"};
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 4096;
  if (setrlimit(RLIMIT_FSIZE, &small) != 0) return Failure{"setrlimit"};
  Result<void> result = write();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previous);
  return result;
}

TEST(WriteFileAtomically, AWriteThatFailsHalfWayLeavesTheOldFileAndNoTemporaryFile) {
  TestFolder folder;
  const fs::path target = folder.path() / "file.txt";
  write_file(target, "old");
  write_file(folder.path() / "big", std::string(100000, 'y'));

  auto written =
      with_small_disk([&] { return write_file_atomically(target, std::string(100000, 'x')); });
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "File too large");
  auto copied =
      with_small_disk([&] { return copy_file_atomically(folder.path() / "big", target); });
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error(), "File too large");

  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"big", "file.txt"}));
}

// The id of a process that has ended.
pid_t ended_process() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(RemoveStaleTemporaryFiles, RemovesOnlyTheFilesOfWritesThatCannotBeRunning) {
  TestFolder folder;
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(getppid());
  const std::string own = std::to_string(getpid());
  struct Case {
    std::string name;  // under the folder; may name a subfolder
    bool old;          // written an hour before this process started
    bool removed;
  };
  const Case cases[] = {
      {".hm-tmp-" + dead + "-0", false, true},
      {"backups/.hm-tmp-" + dead + "-17", false, true},
      {".hm-tmp-" + own + "-3", true, true},
      {".hm-tmp-" + own + "-4", false, false},
      {".hm-tmp-" + alive + "-5", true, false},
      {"backups/deeper/.hm-tmp-" + dead + "-1", false, false},
      {"hemiao.db", true, false},
      {".hm-tmp-" + dead, false, false},
      {".hm-tmp-" + dead + "-", false, false},
      {".hm-tmp--1", false, false},
      {".hm-tmp-x-1", false, false},
      {".hm-tmp-" + dead + "-1.db", false, false},
      {"a.hm-tmp-" + dead + "-1", false, false},
  };
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& c : cases) {
    write_file(folder.path() / c.name, "x");
    if (c.old) fs::last_write_time(folder.path() / c.name, an_hour_ago);
  }
  fs::create_directory(folder.path() / (".hm-tmp-" + dead + "-9"));

  std::size_t expected = 0;
  for (const auto& c : cases) expected += c.removed ? 1 : 0;
  EXPECT_EQ(remove_stale_temporary_files(folder.path()), expected);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(folder.path() / c.name), !c.removed);
  }
  EXPECT_TRUE(fs::is_directory(folder.path() / (".hm-tmp-" + dead + "-9")));
  EXPECT_EQ(remove_stale_temporary_files(folder.path() / "missing"), 0u);
}

#endif  // Linux only

TEST(CopyFileAtomically, CopiesBytesAndReportsAMissingSource) {
  TestFolder folder;
  std::string big(300000, 'x');
  big[12345] = '\0';
  write_file(folder.path() / "from", big);
  write_file(folder.path() / "to", "old");
  ASSERT_TRUE(copy_file_atomically(folder.path() / "from", folder.path() / "to").ok());
  EXPECT_EQ(read_file(folder.path() / "to"), big);

  auto missing = copy_file_atomically(folder.path() / "absent", folder.path() / "to2");
  ASSERT_FALSE(missing.ok());
#ifdef _WIN32
  EXPECT_FALSE(missing.error().empty());
#else
  EXPECT_EQ(missing.error(), "No such file or directory");
#endif
  EXPECT_FALSE(fs::exists(folder.path() / "to2"));
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"from", "to"}));
}

}  // namespace
}  // namespace hm
