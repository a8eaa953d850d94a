#pragma once
// RFC 3339 times as the kiosk writes them to JSON.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace zuno {

// A point in time with the offset it is shown in. Seconds and nanoseconds are
// kept apart so that the unset time, 0001-01-01T00:00:00Z, fits.
struct TimePoint {
  std::chrono::sys_seconds seconds{};  // UTC
  std::uint32_t nanos = 0;
  int offset_seconds = 0;

  static TimePoint FromSystemClock(std::chrono::system_clock::time_point t, int offset_seconds = 0);
  friend bool operator==(const TimePoint&, const TimePoint&) = default;
};

// The unset time, 0001-01-01T00:00:00Z.
TimePoint ZeroTime();

// 2006-01-02T15:04:05.999999999Z07:00: fraction without trailing zeros (and
// none at all when zero), "Z" for a zero offset.
std::string FormatRfc3339(const TimePoint& t);

// UTC to the second, for the times sent to ZunoAdmin.
std::string FormatRfc3339Seconds(const TimePoint& t);

// Reads what FormatRfc3339 writes (any fraction length up to nine digits).
Result<TimePoint> ParseRfc3339(std::string_view text);

// Now in the machine's local zone, with its offset.
TimePoint LocalNow();

// Now in the local zone with the zone's abbreviation ("CEST", "UTC", "+03").
struct ZonedNow {
  TimePoint time;
  std::string zone;
};
ZonedNow LocalNowWithZone();

// The order store's time text: "2026-04-08 10:11:12.5372 +0200 CEST" (the
// fraction only when not zero, trailing zeros dropped).
std::string FormatStoredTime(const TimePoint& t, std::string_view zone);

// Reads a stored time text: that form (a trailing " m=..." ignored, any
// fraction length), or with a +hh:mm offset right behind the seconds, or
// plain "YYYY-MM-DD HH:MM:SS" as UTC. Nothing when no form fits.
std::optional<TimePoint> ParseStoredTime(std::string_view text);

}  // namespace zuno
