/*
 * Checks ParseInt64, which takes one optional sign followed by decimal digits only and returns
 * nothing for empty, partial, spaced, fractional or out-of-range text.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(ParseInt64, SignsLeadingZerosAndRange) {
  // 9223372036854775807 is INT64_MAX; one more must fail instead of wrapping.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"42", 42},       {"+42", 42},        {"-7", -7},
      {"0042", 42},     {"9223372036854775807", INT64_MAX},
      {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {"+-1", std::nullopt},
      {"abc", std::nullopt}, {"12a", std::nullopt}, {" 1", std::nullopt}, {"1.5", std::nullopt},
      {"9223372036854775808", std::nullopt},  // out of range
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ParseInt64(text), want) << '"' << text << '"';
}

}  // namespace
}  // namespace zuno
