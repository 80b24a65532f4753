#pragma once
// Date-time text as the account service exchanges it: UTC with milliseconds,
// proleptic Gregorian calendar, no leap seconds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quesk::sync {

// YYYY-MM-DDTHH:MM:SS.mmmZ, the year at least four digits.
std::string format_moment(std::uint64_t ms);

// A wider grammar: a space or "T" between date and time, optional seconds and
// fraction, "Z" or a numeric offset or none (UTC). None for anything else or
// for a time before 1970.
std::optional<std::uint64_t> parse_moment(std::string_view text);

// The clock text and the offset in seconds of a time text.
std::optional<std::pair<std::string_view, std::int64_t>> split_utc_offset(std::string_view time);

// Days since 1970-01-01; month and day may run past their ranges.
std::int64_t days_from_civil(std::int64_t year, std::uint32_t month, std::uint32_t day);

}  // namespace quesk::sync
