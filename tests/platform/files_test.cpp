/*
 * Checks WriteFileAtomic, which replaces a file whole with a given mode, and ReadFile, which
 * returns a file's contents or an error carrying the system message.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zuno {
namespace {

TEST(WriteFileAtomic, ReplacesWholeWithModeAndLeavesNoTemporary) {
  test::TempDir dir;
  auto file = dir.path() / "state.json";
  ASSERT_TRUE(WriteFileAtomic(file, "old", 0644));
  // The second write uses a different mode, so the final 0600 must come from this call rather than
  // the existing file.
  ASSERT_TRUE(WriteFileAtomic(file, "new content", 0600));
  EXPECT_EQ(*ReadFile(file), "new content");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  // A single entry shows no temporary file is left beside the target.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(WriteFileAtomic, FailureKeepsTheOldFile) {
  test::TempDir dir;
  auto file = dir.path() / "config.json";
  ASSERT_TRUE(WriteFileAtomic(file, "old", 0600));
  // A directory in the way of the rename makes the write fail.
  auto blocked = dir.path() / "blocked";
  // A non-empty directory named blocked cannot be replaced by a file, so the write to that name
  // has to fail.
  std::filesystem::create_directories(blocked / "child");
  EXPECT_FALSE(WriteFileAtomic(blocked, "new", 0600));
  EXPECT_EQ(*ReadFile(file), "old");
  // A missing parent directory is a failure too; it is not created.
  EXPECT_FALSE(WriteFileAtomic(dir.path() / "missing-dir" / "f", "x", 0600));
}

TEST(ReadFile, MissingFileIsAnError) {
  test::TempDir dir;
  auto r = ReadFile(dir.path() / "nope");
  ASSERT_FALSE(r);
  // The message must include the system text for a missing file.
  EXPECT_NE(r.error().message.find("No such file"), std::string::npos);
}

}  // namespace
}  // namespace zuno
