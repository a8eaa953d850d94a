/*
 * Checks how served files get a content type and how HTTP dates are written and read.
 */
#include "platform/file_responder.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

// ContentTypeFor matches the extension regardless of case first and otherwise sniffs the leading
// bytes, falling back to UTF-8 plain text for readable text and octet-stream for binary bytes.
TEST(ContentType, ByExtensionThenBySniffing) {
  struct Case {
    const char* name;
    std::string_view head;
    const char* want;
  } cases[] = {
      {"welcome.mp4", "", "video/mp4"},
      {"MUG.PNG", "", "image/png"},
      {"a.jpeg", "", "image/jpeg"},
      {"a.svg", "", "image/svg+xml"},
      {"noext", "\x89PNG\r\n\x1a\n....", "image/png"},
      {"noext", "\xff\xd8\xff\xe0", "image/jpeg"},
      {"noext", std::string_view("\0\0\0\x20" "ftypisom", 12), "video/mp4"},
      {"dir.v2/readme", "plain words\n", "text/plain; charset=utf-8"},
      {"blob", std::string_view("\x01\x02\0", 3), "application/octet-stream"},
  };
  // The dir.v2/readme case shows that a dot in a directory name is not taken as an extension.
  for (const auto& c : cases) EXPECT_EQ(ContentTypeFor(c.name, c.head), c.want) << c.name;
}

TEST(HttpDate, RoundTrips) {
  // Writing 1136214245 must give this exact text and parsing the text must give the same count
  // back; unparseable text returns false.
  EXPECT_EQ(FormatHttpDate(1136214245), "Mon, 02 Jan 2006 15:04:05 GMT");
  std::time_t t;
  ASSERT_TRUE(ParseHttpDate("Mon, 02 Jan 2006 15:04:05 GMT", t));
  EXPECT_EQ(t, 1136214245);
  EXPECT_FALSE(ParseHttpDate("yesterday", t));
}

}  // namespace
}  // namespace zuno
