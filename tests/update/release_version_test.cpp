/*
 * Checks version parsing and ordering, and RFC 3339 timestamps in both directions, mostly with
 * tables of input and expected result. The two parsers treat bad input differently: parseVersion
 * turns an unusable part into 0 and carries on, while parseRFC3339 gives an empty optional.
 * Expectations in the loops append the row's input, so a failure names its case.
 */
#include "update/release_version.h"

#include <gtest/gtest.h>

#include "update/release_version_detail.h"
#include "update/timestamp.h"
#include "update/timestamp_detail.h"

namespace {

using namespace std::chrono;

TEST(ReleaseVersionTest, Parse) {
  // A missing or unreadable part becomes 0 without spoiling its neighbours, so "1..3" gives 1, 0,
  // 3. A fourth part is dropped, and the pre-release begins after the first hyphen: "1.2.0-rc.1-x"
  // keeps "rc.1-x".
  struct Case {
    const char* text;
    int64_t major, minor, patch;
    const char* pre;
  } cases[] = {
      {"v1.2.3", 1, 2, 3, ""},
      {"1.2.3.4", 1, 2, 3, ""},
      {"1.2", 1, 2, 0, ""},
      {"2", 2, 0, 0, ""},
      {"v0.1a", 0, 0, 0, ""},  // "1a" is not a whole number
      {"1.2.0-rc1", 1, 2, 0, "rc1"},
      {"1.2.0-rc.1-x", 1, 2, 0, "rc.1-x"},
      {"+1.+2.03", 1, 2, 3, ""},
      {"1.2.3-4.5", 1, 2, 3, "4.5"},
      {"", 0, 0, 0, ""},
      {"vv1.2.3", 0, 2, 3, ""},  // only one "v" is removed
      {"1..3", 1, 0, 3, ""},
      {"99999999999999999999.1.1", 0, 1, 1, ""},  // does not fit
  };
  for (const auto& c : cases) {
    const auto v = update::detail::parseVersion(c.text);
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
    EXPECT_EQ(v.patch, c.patch) << c.text;
    EXPECT_EQ(v.preRelease, c.pre) << c.text;
  }
}

TEST(ReleaseVersionTest, IsNewer) {
  // Parts compare as numbers, so 1.10.0 beats 1.9.9. A release beats its own pre-release, but two
  // pre-releases of one version do not rank: rc2 is not newer than rc1.
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  } cases[] = {
      {"v1.2.0", "1.1.9", true},     {"1.2.0", "v1.2.0", false},
      {"1.2.0", "1.2.0-rc1", true},  {"1.2.0-rc2", "1.2.0-rc1", false},
      {"1.2.0-rc1", "1.2.0", false}, {"0.0.1", "v0.1a", true},
      {"0.0.0", "v0.1a", false},     {"1.10.0", "1.9.9", true},
      {"1.2.3.9", "1.2.3", false},   {"2", "1.99.99", true},
      {"1.1.9", "v1.2.0", false},    {"2.0.0", "10.0.0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(update::isNewer(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
  }
}

TEST(TimestampTest, ParsesRFC3339) {
  // 14:30 at +02:30 and 07:00 at -05:00 are both this instant, as the offset is subtracted to
  // reach UTC.
  const auto noon = sys_days(2026y / April / 16) + hours(12);
  struct Case {
    const char* text;
    std::optional<system_clock::time_point> want;
  } cases[] = {
      {"2026-04-16T12:00:00Z", noon},          {"2026-04-16T14:30:00+02:30", noon},
      {"2026-04-16T07:00:00-05:00", noon},     {"2026-04-16T12:00:00.5Z", noon + milliseconds(500)},
      {"2026-04-16 12:00:00Z", std::nullopt},  {"2026-04-16T12:00:00", std::nullopt},
      {"2026-04-16t12:00:00z", std::nullopt},  {"2026-02-30T12:00:00Z", std::nullopt},
      {"2026-04-16T24:00:00Z", std::nullopt},  {"2026-04-16T12:00:00+0200", std::nullopt},
      {"2026-04-16T12:00:00.Z", std::nullopt}, {"2026-04-16T12:00:00Zjunk", std::nullopt},
      {"26-04-16T12:00:00Z", std::nullopt},    {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = update::parseRFC3339(c.text);
    EXPECT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (got && c.want) {
      EXPECT_EQ(*got, *c.want) << c.text;
    }
  }
}

TEST(TimestampTest, FormatsWholeSecondsWithOffset) {
  // The 900 ms are cut off, not rounded up. An offset of -12:30 moves 12:00:05 back to 23:30:05 on
  // the day before.
  const auto t = sys_days(2026y / April / 16) + hours(12) + seconds(5) + milliseconds(900);
  EXPECT_EQ(update::detail::formatRFC3339(t, 0), "2026-04-16T12:00:05Z");
  EXPECT_EQ(update::detail::formatRFC3339(t, 2 * 3600), "2026-04-16T14:00:05+02:00");
  EXPECT_EQ(update::detail::formatRFC3339(t, -(12 * 3600 + 30 * 60)), "2026-04-15T23:30:05-12:30");
  // The local form reads back as the same instant, whatever the zone.
  EXPECT_EQ(update::parseRFC3339(update::formatLocalRFC3339(t)), floor<seconds>(t));
}

}  // namespace
