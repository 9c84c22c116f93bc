#include "core/atomic_file.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(missing.error(), "No such file or directory");

  // A folder in the way: the rename fails and the temporary file is removed again.
  fs::create_directory(folder.path() / "taken");
  write_file(folder.path() / "taken" / "inside", "x");
  auto over_folder = write_file_atomically(folder.path() / "taken", "x");
  ASSERT_FALSE(over_folder.ok());
  EXPECT_FALSE(over_folder.error().empty());
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"taken"});
}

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
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_FALSE(fs::exists(folder.path() / "to2"));
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"from", "to"}));
}

}  // namespace
}  // namespace hm
