#include "platform/time_format.h"

#include <ctime>

#include <fmt/format.h>

namespace zuno {

namespace {

using namespace std::chrono;

std::string FormatWith(const TimePoint& t, bool with_fraction) {
  sys_seconds local = t.seconds + seconds(with_fraction ? t.offset_seconds : 0);
  auto day = floor<days>(local);
  year_month_day ymd{day};
  hh_mm_ss<seconds> tod{local - day};
  std::string out = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", int(ymd.year()),
                                unsigned(ymd.month()), unsigned(ymd.day()), tod.hours().count(),
                                tod.minutes().count(), tod.seconds().count());
  if (with_fraction && t.nanos != 0) {
    std::string frac = fmt::format("{:09d}", t.nanos);
    frac.erase(frac.find_last_not_of('0') + 1);
    out += "." + frac;
  }
  if (t.offset_seconds == 0 || !with_fraction) {
    out += "Z";
  } else {
    int off = t.offset_seconds < 0 ? -t.offset_seconds : t.offset_seconds;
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

Result<TimePoint> ParseRfc3339(std::string_view s) {
  auto bad = [&] { return Fail("invalid RFC 3339 time: \"" + std::string(s) + "\""); };
  int y, mo, d, h, mi, sec;
  if (!Digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !Digits(s, 5, 2, mo) ||
      s[7] != '-' || !Digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') ||
      !Digits(s, 11, 2, h) || s[13] != ':' || !Digits(s, 14, 2, mi) || s[16] != ':' ||
      !Digits(s, 17, 2, sec)) {
    return bad();
  }
  year_month_day ymd{year(y), month(mo), day(d)};
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 59) return bad();

  std::size_t pos = 19;
  std::uint32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    std::size_t start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    std::size_t n = pos - start;
    if (n == 0 || n > 9) return bad();
    int part;
    Digits(s, start, n, part);
    nanos = part;
    for (std::size_t i = n; i < 9; ++i) nanos *= 10;
  }
  int offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh, om;
    if (!Digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !Digits(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return bad();
    }
    offset = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return bad();
  }
  if (pos != s.size()) return bad();

  sys_seconds local = sys_days(ymd) + hours(h) + minutes(mi) + seconds(sec);
  return TimePoint{local - seconds(offset), nanos, offset};
}

TimePoint LocalNow() {
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  std::tm parts{};
  localtime_r(&secs, &parts);
  return TimePoint::FromSystemClock(now, static_cast<int>(parts.tm_gmtoff));
}

}  // namespace zuno
