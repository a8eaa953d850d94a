/*
 * Formats and parses TimePoint values: whole UTC seconds, nanoseconds, and the offset the time was
 * written in. Parsers read the wall-clock fields with ParseDateTime and the offset with
 * ParseOffset, then subtract the offset to store UTC. Formatters add the offset back to print
 * local wall time. There are two text forms: RFC 3339 for JSON, and a stored form with a space, a
 * "+hhmm" offset and a zone name. ParseStoredTime also accepts the stored form in looser shapes.
 */
#include "platform/time_format.h"

#include <ctime>

#include <fmt/format.h>

namespace zuno {

namespace {

using namespace std::chrono;

// "YYYY-MM-DD<sep>HH:MM:SS" of a wall-clock time.
std::string FormatDateTime(sys_seconds local, char sep) {
  // floor, rather than truncation, keeps times before the epoch on the right day.
  auto day = floor<days>(local);
  year_month_day ymd{day};
  hh_mm_ss<seconds> tod{local - day};
  return fmt::format("{:04d}-{:02d}-{:02d}{}{:02d}:{:02d}:{:02d}", int(ymd.year()), unsigned(ymd.month()),
                     unsigned(ymd.day()), sep, tod.hours().count(), tod.minutes().count(),
                     tod.seconds().count());
}

std::string FormatWith(const TimePoint& t, bool with_fraction) {
  // Example: UTC 10:00:00 with offset +7200 prints as 12:00:00+02:00 in the full form, and as
  // 10:00:00Z in the seconds-only form.
  std::string out = FormatDateTime(t.seconds + seconds(with_fraction ? t.offset_seconds : 0), 'T');
  if (with_fraction && t.nanos != 0) {
    std::string frac = fmt::format("{:09d}", t.nanos);
    // Trailing zeros are dropped, so 500000000 ns prints as ".5".
    frac.erase(frac.find_last_not_of('0') + 1);
    out += "." + frac;
  }
  if (t.offset_seconds == 0 || !with_fraction) {
    out += "Z";
  } else {
    int off = t.offset_seconds < 0 ? -t.offset_seconds : t.offset_seconds;
    // An offset of -5400 prints as -01:30.
    out += fmt::format("{}{:02d}:{:02d}", t.offset_seconds < 0 ? '-' : '+', off / 3600,
                       off / 60 % 60);
  }
  return out;
}

bool Digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

TimePoint TimePoint::FromSystemClock(system_clock::time_point t, int offset_seconds) {
  auto secs = std::chrono::floor<std::chrono::seconds>(t);
  auto nanos = std::chrono::duration_cast<nanoseconds>(t - secs).count();
  return {sys_seconds(secs.time_since_epoch()), static_cast<std::uint32_t>(nanos), offset_seconds};
}

TimePoint ZeroTime() { return {sys_days(year(1) / January / 1), 0, 0}; }

std::string FormatRfc3339(const TimePoint& t) { return FormatWith(t, true); }

// The UTC form drops the offset and the fraction.
std::string FormatRfc3339Seconds(const TimePoint& t) { return FormatWith(t, false); }

namespace {

// "YYYY-MM-DD<sep>HH:MM:SS" and an optional ".fraction" of at most
// `max_digits` digits at the front of `s`; `pos` is left behind what was read.
bool ParseDateTime(std::string_view s, char sep, std::size_t max_digits, std::size_t& pos,
                   sys_seconds& local, std::uint32_t& nanos) {
  int y, mo, d, h, mi, sec;
  // Digits checks its own bounds, and the size test guards the separator reads between positions 4
  // and 16. A lowercase 't' is accepted only when the separator is 'T'.
  if (!Digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, mo) ||
      s[7] != '-' || !Digits(s, 8, 2, d) || (s[10] != sep && !(sep == 'T' && s[10] == 't')) ||
      !Digits(s, 11, 2, h) || s[13] != ':' || !Digits(s, 14, 2, mi) || s[16] != ':' ||
      !Digits(s, 17, 2, sec)) {
    return false;
  }
  year_month_day ymd{year(y), month(mo), day(d)};
  // ymd.ok rejects a day such as 31 in a 30-day month. A seconds value of 60 is refused.
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 59) return false;
  pos = 19;
  nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    std::size_t start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    std::size_t n = pos - start;
    // RFC 3339 passes a limit of 9 digits. Stored times pass SIZE_MAX, so any length is read, but
    // digits past the ninth are ignored.
    if (n == 0 || n > max_digits) return false;
    std::uint64_t scaled = 0;  // the first nine digits count
    // Digits are left-aligned to nine places, so ".12" gives 120000000 ns.
    for (std::size_t i = 0; i < 9; ++i) scaled = scaled * 10 + (i < n ? s[start + i] - '0' : 0);
    nanos = static_cast<std::uint32_t>(scaled);
  }
  local = sys_days(ymd) + hours(h) + minutes(mi) + seconds(sec);
  return true;
}

// "+hh:mm" (colon) or "+hhmm" at `pos`; the signed offset in seconds.
bool ParseOffset(std::string_view s, std::size_t& pos, bool colon, int& offset) {
  if (pos >= s.size() || (s[pos] != '+' && s[pos] != '-')) return false;
  int oh, om;
  // With a colon the minutes start one byte later: "+05:30" has them at pos+4, while "+0530" has
  // them at pos+3.
  std::size_t minute_at = pos + (colon ? 4 : 3);
  if (!Digits(s, pos + 1, 2, oh) || (colon && (pos + 3 >= s.size() || s[pos + 3] != ':')) ||
      !Digits(s, minute_at, 2, om) || oh > 23 || om > 59) {
    return false;
  }
  offset = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
  pos = minute_at + 2;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

Result<TimePoint> ParseRfc3339(std::string_view s) {
  std::size_t pos;
  sys_seconds local;
  std::uint32_t nanos;
  int offset = 0;
  bool ok = ParseDateTime(s, 'T', 9, pos, local, nanos);
  if (ok && pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else {
    ok = ok && ParseOffset(s, pos, true, offset);
  }
  if (!ok || pos != s.size()) return Fail("invalid RFC 3339 time: \"" + std::string(s) + "\"");
  // Local wall time minus the offset gives UTC: 12:00+02:00 is stored as 10:00 with offset 7200.
  return TimePoint{local - seconds(offset), nanos, offset};
}

std::string FormatStoredTime(const TimePoint& t, std::string_view zone) {
  std::string out = FormatDateTime(t.seconds + seconds(t.offset_seconds), ' ');
  if (t.nanos != 0) {
    std::string frac = fmt::format("{:09d}", t.nanos);
    frac.erase(frac.find_last_not_of('0') + 1);
    out += "." + frac;
  }
  int off = t.offset_seconds < 0 ? -t.offset_seconds : t.offset_seconds;
  out += fmt::format(" {}{:02d}{:02d} {}", t.offset_seconds < 0 ? '-' : '+', off / 3600,
                     off / 60 % 60, zone);
  return out;
}

std::optional<TimePoint> ParseStoredTime(std::string_view text) {
  std::size_t pos;
  sys_seconds local;
  std::uint32_t nanos;
  int offset = 0;

  // The store's own form, with the zone abbreviation naming the offset.
  std::string_view own = Trim(text.substr(0, text.find("m=")));
  if (ParseDateTime(own, ' ', SIZE_MAX, pos, local, nanos) && pos < own.size() && own[pos] == ' ') {
    ++pos;
    if (ParseOffset(own, pos, false, offset) && pos + 1 < own.size() && own[pos] == ' ' &&
        own.find(' ', pos + 1) == std::string_view::npos) {
      return TimePoint{local - seconds(offset), nanos, offset};
    }
  }
  // This fallback accepts a "+hh:mm" offset directly after the seconds or fraction, with a space
  // between the date and the time.
  if (ParseDateTime(text, ' ', SIZE_MAX, pos, local, nanos)) {
    if (ParseOffset(text, pos, true, offset) && pos == text.size()) {
      return TimePoint{local - seconds(offset), nanos, offset};
    }
    // Exactly the 19 characters of date and time, with nothing after them, are taken as UTC.
    if (text.size() == 19) return TimePoint{local, 0, 0};  // CURRENT_TIMESTAMP, UTC
  }
  return std::nullopt;
}

ZonedNow LocalNowWithZone() {
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  std::tm parts{};
  localtime_r(&secs, &parts);
  // tm_gmtoff is the local offset in seconds east of UTC. tm_zone is the abbreviation that
  // FormatStoredTime writes.
  return {TimePoint::FromSystemClock(now, static_cast<int>(parts.tm_gmtoff)),
          parts.tm_zone ? parts.tm_zone : "UTC"};
}

TimePoint LocalNow() {
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  std::tm parts{};
  localtime_r(&secs, &parts);
  return TimePoint::FromSystemClock(now, static_cast<int>(parts.tm_gmtoff));
}

}  // namespace zuno
