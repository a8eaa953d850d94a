/*
 * Checks that Uuid reads canonical, uppercase, braced, urn-prefixed and undashed text into one
 * lowercase dashed form, refuses malformed text, and defaults to the all-zero nil value.
 */
#include "platform/uuid.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(Uuid, AcceptsTheStandardFormsAndWritesCanonical) {
  const std::string canonical = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
  for (std::string form : {canonical, std::string("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"),
                           "{" + canonical + "}", "urn:uuid:" + canonical,
                           std::string("6ba7b8109dad11d180b400c04fd430c8")}) {
    auto id = Uuid::Parse(form);
    ASSERT_TRUE(id) << form;
    EXPECT_EQ(id->ToString(), canonical) << form;
  }
}

TEST(Uuid, RefusesMalformedText) {
  // Refused: one hex digit short, a wrong separator, a non-hex digit, an unmatched brace and
  // arbitrary text.
  for (const char* bad : {"", "6ba7b810-9dad-11d1-80b4-00c04fd430c", "6ba7b810x9dad-11d1-80b4-00c04fd430c8",
                          "6ba7b810-9dad-11d1-80b4-00c04fd430cg", "{6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                          "not-a-uuid"}) {
    EXPECT_FALSE(Uuid::Parse(bad)) << bad;
  }
}

TEST(Uuid, NilIsAllZeros) {
  // A default-constructed Uuid is nil.
  Uuid nil;
  EXPECT_TRUE(nil.IsNil());
  EXPECT_EQ(nil.ToString(), "00000000-0000-0000-0000-000000000000");
}

}  // namespace
}  // namespace zuno
