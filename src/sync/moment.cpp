/*
 * Converts between milliseconds since 1970 and date-time text using whole-number arithmetic alone.
 * The calendar sums count years from 1 March, which puts the leap day at the end of a year and
 * lets one formula serve all month lengths. format_moment goes from a day count to a date, and
 * days_from_civil goes the other way for parse_moment. Parsing cuts the text into pieces, reads
 * each as an integer, and adds them up with overflow checks, so bad or oversized input gives none.
 */
#include "sync/moment.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "core/unicode.h"

namespace quesk::sync {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer of T, with a leading "+" and "-" only where allowed.
template <class T>
std::optional<T> integer(std::string_view text, bool plus, bool minus) {
  // from_chars reads a "-" itself but not a "+", so the plus has to be stripped first.
  if (plus && text.starts_with('+')) {
    text.remove_prefix(1);
  } else if (minus && text.starts_with('-')) {
    if (text.size() < 2 || !is_digit(text[1])) return std::nullopt;
  }
  if (text.empty() || !(is_digit(text[0]) || (minus && text[0] == '-'))) return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole piece must be used up: "12x" gives none, and so does a number too large for T.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Gives at least one piece, even for empty text, so callers may read pieces[0] unchecked. "10:"
// gives "10" and an empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const auto at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// a * b + c, or none when the signed 64-bit range is left.
std::optional<std::int64_t> times_plus(std::int64_t a, std::int64_t b, std::int64_t c) {
  std::int64_t product = 0;
  std::int64_t sum = 0;
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return std::nullopt;
  return sum;
}

}  // namespace

std::string format_moment(std::uint64_t ms) {
  const std::uint64_t days = ms / 86'400'000;
  const std::uint64_t second_of_day = (ms / 1000) % 86'400;
  // Moves day 0 from 1970-01-01 to 0000-03-01. An era is 400 years, or 146,097 days, after which
  // the calendar repeats.
  const std::uint64_t z = days + 719'468;
  const std::uint64_t era = z / 146'097;
  const std::uint64_t doe = z - era * 146'097;
  // Takes out the leap days before dividing by 365. For ms = 0, z is 719,468, era 4 and doe
  // 135,080, so yoe is (135,080 - 92 + 3 - 0) / 365 = 369 and doy is 306.
  const std::uint64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. With doy 306, mp is 10 and day is 1, so month is 1; January and
  // February belong to the next calendar year, hence 369 + 1,600 + 1 = 1970.
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const std::uint64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::uint64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04llu-%02llu-%02lluT%02llu:%02llu:%02llu.%03lluZ",
                static_cast<unsigned long long>(year), static_cast<unsigned long long>(month),
                static_cast<unsigned long long>(day), static_cast<unsigned long long>(second_of_day / 3600),
                static_cast<unsigned long long>(second_of_day % 3600 / 60),
                static_cast<unsigned long long>(second_of_day % 60), static_cast<unsigned long long>(ms % 1000));
  return text;
}

// The inverse of the date sums in format_moment. Out-of-range days roll over: 30 February 2024
// gives the same count as 1 March 2024.
std::int64_t days_from_civil(std::int64_t year, std::uint32_t month, std::uint32_t day) {
  const std::int64_t y = month < 3 ? year - 1 : year;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // gives era -1 and yoe 399, keeping yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month >= 3 ? std::int64_t{month} - 3 : std::int64_t{month} + 9;
  const std::int64_t doy = (153 * mp + 2) / 5 + std::int64_t{day} - 1;
  const std::int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + doe - 719'468;
}

std::optional<std::pair<std::string_view, std::int64_t>> split_utc_offset(std::string_view time) {
  if (time.ends_with('Z') || time.ends_with('z')) return std::pair{time.substr(0, time.size() - 1), std::int64_t{0}};
  // "12:30+05:30" splits into "12:30" and 5 * 3600 + 30 * 60 = 19,800 seconds. Minutes left out
  // count as 0, while a sign with nothing after it is refused.
  const auto sign = time.find_last_of("+-");
  if (sign == std::string_view::npos) return std::pair{time, std::int64_t{0}};
  const std::string_view body = time.substr(sign + 1);
  if (body.empty()) return std::nullopt;
  const auto pieces = split(body, ':');
  const auto hours = integer<std::int64_t>(pieces[0], false, false);
  const auto minutes = pieces.size() > 1 ? integer<std::int64_t>(pieces[1], false, false) : std::int64_t{0};
  if (!hours || !minutes) return std::nullopt;
  auto offset = times_plus(*hours, 3600, 0);
  if (offset) offset = times_plus(*minutes, 60, *offset);
  if (!offset) return std::nullopt;
  return std::pair{time.substr(0, sign), time[sign] == '-' ? -*offset : *offset};
}

std::optional<std::uint64_t> parse_moment(std::string_view text) {
  text = core::trim_white_space(text);
  const auto split_at = text.find_first_of(" Tt");
  if (split_at == std::string_view::npos) return std::nullopt;
  const auto date = split(text.substr(0, split_at), '-');
  if (date.size() < 3) return std::nullopt;
  const auto year = integer<std::int64_t>(date[0], true, false);
  const auto month = integer<std::uint32_t>(date[1], true, false);
  const auto day = integer<std::uint32_t>(date[2], true, false);
  // Past this year no millisecond count fits in 64 bits; the calendar sums would overflow first.
  if (!year || !month || !day || *year > 1'000'000'000) return std::nullopt;

  const auto zoned = split_utc_offset(text.substr(split_at + 1));
  if (!zoned) return std::nullopt;
  const auto clock = split(zoned->first, ':');
  if (clock.size() < 2) return std::nullopt;
  const auto hour = integer<std::int64_t>(clock[0], true, true);
  const auto minute = integer<std::int64_t>(clock[1], true, true);
  std::optional<std::int64_t> seconds = 0;
  std::optional<std::int64_t> milliseconds = 0;
  if (clock.size() > 2) {
    const std::string_view piece = clock[2];
    const auto dot = piece.find('.');
    seconds = integer<std::int64_t>(piece.substr(0, dot), true, true);
    if (dot != std::string_view::npos) {
      std::string fraction(piece.substr(dot + 1));
      // Pads or cuts to three digits, so ".5" is 500 ms and ".123456" is 123 ms.
      if (fraction.size() < 3) fraction.resize(3, '0');
      milliseconds = integer<std::int64_t>(std::string_view(fraction).substr(0, 3), true, true);
    }
  }
  if (!hour || !minute || !seconds || !milliseconds) return std::nullopt;

  // Sums in seconds and turns to milliseconds last. The offset is subtracted because a clock at a
  // positive offset runs ahead of UTC: 1970-01-01T05:30+05:30 gives 19,800 - 19,800 = 0.
  std::optional<std::int64_t> total = times_plus(days_from_civil(*year, *month, *day), 86'400, 0);
  if (total) total = times_plus(*hour, 3600, *total);
  if (total) total = times_plus(*minute, 60, *total);
  if (total) total = times_plus(1, *seconds, *total);
  if (total) total = times_plus(1, -zoned->second, *total);
  if (total) total = times_plus(*total, 1000, *milliseconds);
  if (!total || *total < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*total);
}

}  // namespace quesk::sync
