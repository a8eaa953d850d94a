/*
 * Checks RunCommand, which runs an argument vector as a child process and returns its stdout,
 * stderr and exit code, or an error whose message names the program. A second options argument can
 * add environment entries or send stderr into stdout.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(RunCommand, CapturesOutputErrorAndExitStatus) {
  auto r = RunCommand({"sh", "-c", "echo out; echo err >&2; exit 3"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "out\n");
  EXPECT_EQ(r->err, "err\n");
  EXPECT_EQ(r->exit_code, 3);
}

TEST(RunCommand, PassesArgumentsWithoutAShell) {
  // Shell metacharacters come back verbatim, so each element reaches the program as one argument
  // with no shell expansion.
  auto r = RunCommand({"echo", "a; rm -rf /", "$HOME", "`id`"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "a; rm -rf / $HOME `id`\n");
}

TEST(RunCommand, AddsEnvironmentEntries) {
  auto r = RunCommand({"sh", "-c", "echo \"$ZUNO_TEST_VALUE\""}, {{"ZUNO_TEST_VALUE=x y"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "x y\n");
}

TEST(RunCommand, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // 300000 bytes on each stream is more than a pipe usually buffers, so both pipes must be drained
  // while the child runs or it blocks writing.
  auto r = RunCommand({"sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out.size(), 300000u);
  EXPECT_EQ(r->err.size(), 300000u);
}

TEST(RunCommand, MissingProgramIsAnError) {
  auto r = RunCommand({"zunokiosk-no-such-program"});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("zunokiosk-no-such-program"), std::string::npos);
  // An empty argument vector is refused as well.
  EXPECT_FALSE(RunCommand({}));
}

TEST(RunCommand, MergedOutputKeepsTheOrderItWasWrittenIn) {
  // The interleaved order survives only if both streams reach one destination, which also leaves
  // err empty.
  auto r = RunCommand({"sh", "-c", "echo one; echo two >&2; echo three"}, {.merge_output = true});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "one\ntwo\nthree\n");
  EXPECT_EQ(r->err, "");
}

}  // namespace
}  // namespace zuno
