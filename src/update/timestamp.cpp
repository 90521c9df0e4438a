/*
 * Writes and reads RFC 3339 timestamps. Writing adds the UTC offset to the instant, so that
 * calendar arithmetic yields local fields, and then appends that offset; parsing builds the local
 * time and subtracts the offset. Writing drops fractions of a second, while parsing keeps them as
 * far as the clock's resolution allows.
 */
#include "update/timestamp.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os.h"
#include "update/timestamp_detail.h"

namespace update {

using detail::formatRFC3339;

namespace {

using std::chrono::days;
using std::chrono::seconds;
using std::chrono::sys_days;

// Reads exactly `n` decimal digits at `pos`.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  // Tested before any character is read, so callers may pass a position beyond the end.
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::string detail::formatRFC3339(TimePoint t, long utcOffsetSeconds) {
  // Rounding down, also before 1970, keeps secs - day between 0 and 86399 seconds.
  const auto secs = std::chrono::floor<seconds>(t) + seconds(utcOffsetSeconds);
  const auto day = std::chrono::floor<days>(secs);
  const std::chrono::year_month_day ymd(day);
  const std::chrono::hh_mm_ss hms(secs - day);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  std::string out = buf;
  if (utcOffsetSeconds == 0) return out + "Z";
  // The sign is written separately, so the divisions work on a positive number: -19800 gives 5 and
  // 1800 / 60 = 30, hence "-05:30".
  const long abs = std::labs(utcOffsetSeconds);
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", utcOffsetSeconds < 0 ? '-' : '+', abs / 3600, abs % 3600 / 60);
  return out + buf;
}

std::string formatLocalRFC3339(TimePoint t) {
  return formatRFC3339(t, platform::UtcOffsetSeconds(std::chrono::system_clock::to_time_t(t)));
}

std::optional<TimePoint> parseRFC3339(std::string_view s) {
  // 2006-01-02T15:04:05[.999999999](Z|+07:00)
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test must precede the indexing. Twenty characters are the 19 of date and time plus
  // at least one for the zone, which also makes s[19] valid below.
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) ||
      s[16] != ':' || !digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                        std::chrono::day(static_cast<unsigned>(day))};
  // Refuses dates such as 30 February, and a leap second written as 60.
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

  size_t pos = 19;
  std::chrono::nanoseconds fraction{0};
  if (s[pos] == '.') {
    const size_t start = ++pos;
    // The first digit counts 100000000 ns, so ".25" gives 200000000 + 50000000. After nine digits
    // the scale is 0, so a longer run cannot overflow before it is refused.
    long long scale = 100000000;
    long long nanos = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      nanos += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start || pos - start > 9) return std::nullopt;
    fraction = std::chrono::nanoseconds(nanos);
  }

  long offset = 0;
  if (pos < s.size() && s[pos] == 'Z') {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh = 0, om = 0;
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om) ||
        oh > 23 || om > 59) {
      return std::nullopt;
    }
    // "+07:00" gives 25200 seconds; subtracting them below turns 15:04:05 local into 08:04:05 UTC.
    offset = (s[pos] == '-' ? -1L : 1L) * (oh * 3600L + om * 60L);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;

  const auto local = sys_days(ymd) + std::chrono::hours(hour) + std::chrono::minutes(minute) + seconds(second);
  return std::chrono::time_point_cast<TimePoint::duration>(local - seconds(offset) + fraction);
}

}  // namespace update
