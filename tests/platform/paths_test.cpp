/*
 * Checks slash-path cleaning and ResolveBelow, which places a request path under a root directory
 * and refuses any path that would climb out of it.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

// CleanPath collapses repeated slashes, drops dot segments, cancels each name with a following ..,
// keeps leading .. on relative paths, drops .. at the root of an absolute path and returns "."
// when nothing is left.
TEST(CleanPath, FollowsSlashPathRules) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "."},
      {"a/b", "a/b"},
      {"a//b/./c/", "a/b/c"},
      {"a/../b", "b"},
      {"a/../../b", "../b"},
      {"../x", "../x"},
      {"..hidden.png", "..hidden.png"},
      {"/../x", "/x"},
      {"images/a/../../config.json", "config.json"},
      {"./", "."},
      {"a/..", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanPath(c.in), c.want) << c.in;
}

TEST(ResolveBelow, RefusesPathsThatLeaveTheRoot) {
  // Leading slashes only anchor the path at the root, but any .. that would climb above it, even
  // just after a leading slash, gives no result.
  EXPECT_EQ(ResolveBelow("/r", "images/a.png"), std::filesystem::path("/r/images/a.png"));
  EXPECT_EQ(ResolveBelow("/r", "images/../a.png"), std::filesystem::path("/r/a.png"));
  EXPECT_EQ(ResolveBelow("/r", "/images/a.png"), std::filesystem::path("/r/images/a.png"));
  EXPECT_EQ(ResolveBelow("/r", "//etc/passwd"), std::filesystem::path("/r/etc/passwd"));
  for (const char* bad : {"../a.png", "images/../../a.png", "/../etc/passwd", ".."}) {
    EXPECT_FALSE(ResolveBelow("/r", bad)) << bad;
  }
}

}  // namespace
}  // namespace zuno
