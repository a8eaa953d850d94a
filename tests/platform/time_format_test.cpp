/*
 * Checks conversions between TimePoint, a UTC second plus nanoseconds plus an offset in seconds,
 * and two text forms: RFC 3339, and a stored form of local date, time, fraction, numeric offset
 * and zone name. Formatting shifts the UTC instant by the offset to show local time, and parsing
 * takes it back off.
 */
#include "platform/time_format.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

using namespace std::chrono;

// Builds a TimePoint from UTC calendar fields; the offset changes only how the instant is shown.
TimePoint At(int y, unsigned mo, unsigned d, int h, int mi, int s, std::uint32_t ns = 0, int offset = 0) {
  return {sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s), ns, offset};
}

TEST(Rfc3339, FormatsFractionAndOffset) {
  struct Case {
    TimePoint t;
    const char* want;
  } cases[] = {
      {At(2025, 1, 31, 14, 5, 9), "2025-01-31T14:05:09Z"},
      {At(2025, 1, 31, 14, 5, 9, 500000000), "2025-01-31T14:05:09.5Z"},
      {At(2025, 1, 31, 14, 5, 9, 123456789), "2025-01-31T14:05:09.123456789Z"},
      {At(2025, 1, 31, 14, 5, 9, 1000), "2025-01-31T14:05:09.000001Z"},
      {At(2025, 6, 30, 23, 30, 0, 0, 3600), "2025-07-01T00:30:00+01:00"},
      {At(2025, 6, 30, 1, 0, 0, 0, -(5 * 3600 + 30 * 60)), "2025-06-29T19:30:00-05:30"},
      {TimePoint{}, "1970-01-01T00:00:00Z"},
      {ZeroTime(), "0001-01-01T00:00:00Z"},
  };
  // Trailing zeros are dropped from fractions, so 500000000 ns gives .5 and 1000 ns gives .000001;
  // an offset of 3600 shows 23:30 UTC as 00:30 the next day, and the default TimePoint is the
  // epoch while ZeroTime() is year 1.
  for (const auto& c : cases) EXPECT_EQ(FormatRfc3339(c.t), c.want);
  // Sent to ZunoAdmin: UTC, whole seconds.
  EXPECT_EQ(FormatRfc3339Seconds(At(2025, 6, 30, 23, 30, 0, 999999999, 3600)), "2025-06-30T23:30:00Z");
}

TEST(Rfc3339, ParsesWhatItFormats) {
  // Each text must format back unchanged, so fractions and offsets survive a round trip.
  for (const char* text : {"2025-01-31T14:05:09Z", "2025-01-31T14:05:09.123456789Z",
                           "2025-07-01T00:30:00+01:00", "2025-06-29T19:30:00.25-05:30",
                           "0001-01-01T00:00:00Z"}) {
    auto t = ParseRfc3339(text);
    ASSERT_TRUE(t) << text;
    EXPECT_EQ(FormatRfc3339(*t), text);
  }
  // 00:30 at +01:00 is 23:30 UTC the day before, kept with offset 3600.
  EXPECT_EQ(*ParseRfc3339("2025-07-01T00:30:00+01:00"), At(2025, 6, 30, 23, 30, 0, 0, 3600));
}

TEST(Rfc3339, RefusesMalformedTimes) {
  // Refused: a date alone, a space for T, 30 February, hour 24, no zone, a dot without digits, ten
  // fraction digits, an offset without a colon and trailing text.
  for (const char* bad : {"", "2025-01-31", "2025-01-31 14:05:09Z", "2025-02-30T00:00:00Z",
                          "2025-01-31T24:00:00Z", "2025-01-31T14:05:09", "2025-01-31T14:05:09.Z",
                          "2025-01-31T14:05:09.1234567891Z", "2025-01-31T14:05:09+0100",
                          "2025-01-31T14:05:09Zjunk"}) {
    EXPECT_FALSE(ParseRfc3339(bad)) << bad;
  }
}

}  // namespace
}  // namespace zuno

namespace zuno {
namespace {

using namespace std::chrono;

TEST(StoredTime, WritesTheStoreForm) {
  // 08:11:12 UTC at offset 7200 shows as 10:11:12 +0200, and 537200000 ns prints as .5372 with
  // trailing zeros dropped.
  TimePoint t{sys_days(year(2026) / 4 / 8) + hours(8) + minutes(11) + seconds(12), 537200000, 7200};
  EXPECT_EQ(FormatStoredTime(t, "CEST"), "2026-04-08 10:11:12.5372 +0200 CEST");
  TimePoint whole{sys_days(year(2026) / 1 / 2) + hours(5), 0, -5 * 3600};
  // A whole second prints no fraction; 05:00 UTC at minus five hours is 00:00 the same day.
  EXPECT_EQ(FormatStoredTime(whole, "EST"), "2026-01-02 00:00:00 -0500 EST");
}

TEST(StoredTime, ReadsEachFormKeepingTheOffset) {
  // The UTC instant that every case below must reach.
  const sys_seconds base = sys_days(year(2026) / 4 / 8) + hours(8) + minutes(11) + seconds(12);
  struct Case {
    const char* text;
    TimePoint want;
  } cases[] = {
      {"2026-04-08 10:11:12.5372 +0200 CEST", {base, 537200000, 7200}},
      {"2026-04-08 10:11:12.5372 +0200 CEST m=+0.001234", {base, 537200000, 7200}},
      {"  2026-04-08 11:11:12 +0300 +03 ", {base, 0, 10800}},
      {"2026-04-08 10:11:12.1234567891 +0200 CEST", {base, 123456789, 7200}},
      {"2026-04-08 10:11:12.25+02:00", {base, 250000000, 7200}},
      {"2026-04-08 08:11:12", {base, 0, 0}},
  };
  // Accepted as well: surrounding spaces, a trailing m=+ part that is ignored, 11:11:12 at +0300,
  // more than nine fraction digits truncated to nine, a +02:00 offset without a zone name, and a
  // bare date-time read as UTC.
  for (const auto& c : cases) {
    auto t = ParseStoredTime(c.text);
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(*t, c.want) << c.text;
  }
  // A date alone, the T and Z form, and a numeric offset with a space but no zone name are all
  // refused.
  for (const char* bad : {"", "yesterday", "2026-04-08", "2026-04-08T08:11:12Z", "2026-04-08 10:11:12 +0200"}) {
    EXPECT_FALSE(ParseStoredTime(bad)) << bad;
  }
}

}  // namespace
}  // namespace zuno
