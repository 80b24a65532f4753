/*
 * Pins the conversion between milliseconds since 1970 and UTC text. format_moment writes a single
 * form, while parse_moment accepts many more; its two helpers for offsets and day counts are also
 * tested alone. A random round trip at the end ties writing and reading together.
 */
#include "sync/moment.h"

#include <gtest/gtest.h>

#include <random>

namespace quesk::sync {
namespace {

TEST(Moment, WritesUtcWithMilliseconds) {
  // The year 2000 has its leap day, and the year 10000 simply takes a fifth digit.
  const struct {
    std::uint64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951'782'400'000, "2000-02-29T00:00:00.000Z"},
      {1'714'571'107'123, "2024-05-01T13:45:07.123Z"},
      {253'402'300'799'999, "9999-12-31T23:59:59.999Z"},
      {253'402'300'800'000, "10000-01-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_moment(c.ms), c.text) << c.ms;
}

TEST(Moment, ReadsTheWiderGrammar) {
  // Extra fraction digits are cut, not rounded: .1239 gives 123 ms. Months and days that are too
  // large run on, so month 13 of 2024 is January 2025 and 30 February 2024 is 1 March. Results
  // before 1970 have no value, as the count is unsigned.
  const struct {
    const char* text;
    std::optional<std::uint64_t> ms;
  } cases[] = {
      {"2024-05-01T13:45:07.123Z", 1'714'571'107'123},
      {"2024-05-01 13:45:07.123z", 1'714'571'107'123},
      {"2024-05-01t15:45:07.123+02:00", 1'714'571'107'123},
      {"2024-05-01T08:45:07.123-05", 1'714'571'107'123},
      {" \n2024-05-01T13:45:07.123Z\t ", 1'714'571'107'123},
      {"1970-01-01T00:00", 0},
      {"1969-12-31T23:59:59.999Z", std::nullopt},
      {"2024-05-01T00:00:00.5Z", 1'714'521'600'500},
      {"2024-05-01T00:00:00.1239Z", 1'714'521'600'123},
      {"2024-05-01T00:00:00.Z", 1'714'521'600'000},
      {"2024-13-01T00:00:00Z", 1'735'689'600'000},
      {"2025-01-01T00:00:00Z", 1'735'689'600'000},
      {"2024-02-30T00:00:00Z", 1'709'251'200'000},
      {"2024-03-01T00:00:00Z", 1'709'251'200'000},
      {"+2024-+05-+01T13:45:07.123Z", 1'714'571'107'123},
      {"2024-05-01-xyzT13:45:07.123Z", 1'714'571'107'123},
      {"1970-01-01T00:00:00+0530", std::nullopt},  // 530 hours ahead: before 1970
      {"1970-02-01T00:00:00+0530", 2'678'400'000 - 530 * 3'600'000ull},
      {"2024-05-01", std::nullopt},
      {"2024-05T10:00Z", std::nullopt},
      {"2024-05-01T10Z", std::nullopt},
      {"2024-05-01T10:00+", std::nullopt},
      {"2024-05-01T10:00:00 +02:00", std::nullopt},
      {"2024-05-01T10:00:00.x5Z", std::nullopt},
      {"2024-05-01T10:00:00.\xC3\xA9Z", std::nullopt},
      {"", std::nullopt},
      {"word", std::nullopt},
      {"99999999999999-01-01T00:00:00Z", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_moment(c.text), c.ms) << c.text;
}

TEST(Moment, OffsetsAndDays) {
  // Offsets are in seconds and the sign covers the minutes too: -01:30 is -(3600 + 1800). A third
  // part is ignored, but missing hours refuse the text.
  EXPECT_EQ(split_utc_offset("10:00+05"), (std::pair<std::string_view, std::int64_t>{"10:00", 18'000}));
  EXPECT_EQ(split_utc_offset("10:00-01:30:99"), (std::pair<std::string_view, std::int64_t>{"10:00", -5'400}));
  EXPECT_EQ(split_utc_offset("10:00"), (std::pair<std::string_view, std::int64_t>{"10:00", 0}));
  EXPECT_EQ(split_utc_offset("10:00+:30"), std::nullopt);
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  // 30 years of 365 days, 7 leap days, then 31 + 29 days make 11017.
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11'017);
}

TEST(Moment, EveryCountReadsBackFromItsText) {
  // The fixed seed lets a failing count come up again on the next run.
  std::mt19937_64 random(20241217);
  std::uniform_int_distribution<std::uint64_t> below_2_63(0, (std::uint64_t{1} << 63) - 1);
  for (int i = 0; i < 20'000; ++i) {
    // Draws from the full range almost never land near the present, so the second half stays below
    // 4e14 ms, roughly the year 14600.
    const std::uint64_t ms = i < 10'000 ? below_2_63(random) : below_2_63(random) % 400'000'000'000'000ull;
    ASSERT_EQ(parse_moment(format_moment(ms)), ms) << format_moment(ms);
  }
}

}  // namespace
}  // namespace quesk::sync
