/*
 * Parameterised tables check how log records are filtered, how the settings come out of the
 * environment and how a record is written as text. A row of a table is one struct, which a TEST_P
 * body reads through GetParam(), so a new case needs a new row and no new code. Filter::parse
 * turns directive text into a filter that is then asked about a level and a target,
 * log_settings_from builds such a filter from environment values, and format_line writes the
 * finished line. Messages and lines are compared as whole strings, so a change of wording, padding
 * or escaping in the logger must be made here too.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quesk::core {
namespace {

// One question put to a parsed filter: `enabled` is the answer expected for a record of `level`
// that comes from `target`.
struct FilterCase {
  std::string directives;
  Level level;
  std::string target;
  bool enabled;
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, DecidesByTheMostSpecificDirective) {
  const auto& c = GetParam();
  const auto filter = Filter::parse(c.directives);
  // The test has to stop here on a failed parse, because the next check reads the filter out of
  // the result.
  ASSERT_TRUE(filter.ok()) << filter.error();
  EXPECT_EQ(filter->enabled(c.level, c.target), c.enabled)
      << "`" << c.directives << "` for level " << static_cast<int>(c.level) << " of " << c.target;
}

// Without directives info is shown and debug is not, and a directive for one target leaves that
// default for the others. A bare target opens all its levels. A target covers itself and what
// follows it after `::`, so `quesk_desktop=debug` reaches `quesk_desktop::jobs` but not
// `quesk_desktopx`. The longest matching target wins in either order: with
// `quesk_desktop::jobs=trace,quesk_desktop=warn` the queue below jobs gets trace and the store
// gets warn. For a repeated target the later directive counts. Letter case of levels, spaces and
// an empty piece after a comma do not matter.
INSTANTIATE_TEST_SUITE_P(
    Directives, FilterTest,
    ::testing::Values(
        FilterCase{"", Level::info, "jobs", true}, FilterCase{"", Level::debug, "jobs", false},
        FilterCase{"warn", Level::warn, "jobs", true}, FilterCase{"warn", Level::info, "jobs", false},
        FilterCase{"trace", Level::trace, "jobs", true}, FilterCase{"off", Level::error, "jobs", false},
        FilterCase{"quesk_desktop=debug", Level::debug, "quesk_desktop", true},
        FilterCase{"warn,quesk_desktop", Level::trace, "quesk_desktop::jobs", true},
        FilterCase{"warn,quesk_desktop", Level::info, "other", false},
        FilterCase{"quesk_desktop=debug", Level::debug, "quesk_desktop::jobs", true},
        FilterCase{"quesk_desktop=debug", Level::debug, "quesk_desktopx", false},
        FilterCase{"quesk_desktop=debug", Level::debug, "jobs", false},
        FilterCase{"quesk_desktop=debug", Level::info, "jobs", true},
        FilterCase{"quesk_desktop::jobs=debug", Level::debug, "quesk_desktop", false},
        FilterCase{"quesk_desktop=warn,quesk_desktop::jobs=trace", Level::trace, "quesk_desktop::jobs::queue", true},
        FilterCase{"quesk_desktop::jobs=trace,quesk_desktop=warn", Level::trace, "quesk_desktop::jobs::queue", true},
        FilterCase{"quesk_desktop::jobs=trace,quesk_desktop=warn", Level::info, "quesk_desktop::store", false},
        FilterCase{"error,jobs=off", Level::error, "jobs", false},
        FilterCase{"error,jobs=off", Level::error, "store", true},
        FilterCase{"jobs=trace,warn", Level::info, "store", false},
        FilterCase{"jobs=debug,jobs=error", Level::warn, "jobs", false},
        FilterCase{" DEBUG , jobs = Trace ", Level::trace, "jobs", true},
        FilterCase{" DEBUG , jobs = Trace ", Level::trace, "store", false},
        FilterCase{"info,", Level::debug, "jobs", false}));

struct BadFilterCase {
  std::string directives;
  std::string problem;
};

class BadFilterTest : public ::testing::TestWithParam<BadFilterCase> {};

TEST_P(BadFilterTest, NamesTheProblem) {
  const auto filter = Filter::parse(GetParam().directives);
  ASSERT_FALSE(filter.ok());
  EXPECT_EQ(filter.error(), GetParam().problem);
}

// A bare word that fits neither a level nor a target, such as `deb g`, is reported as an unknown
// level. With an `=` the two sides are judged apart, and the message quotes the whole directive so
// that it can be found in a longer list.
INSTANTIATE_TEST_SUITE_P(Directives, BadFilterTest,
                         ::testing::Values(BadFilterCase{"deb g", "unknown log level `deb g`"},
                                           BadFilterCase{"jobs=loud", "unknown log level `loud` in `jobs=loud`"},
                                           BadFilterCase{"jobs=", "unknown log level `` in `jobs=`"},
                                           BadFilterCase{"=debug", "invalid log target in `=debug`"},
                                           BadFilterCase{"jobs[run]=debug",
                                                         "invalid log target in `jobs[run]=debug`"}));

// The first two members are C strings because a null pointer stands for a variable that is not
// set, which the rows keep apart from one that is set but empty.
struct EnvironmentCase {
  const char* quesk_log;
  const char* no_color;
  bool colour;
  bool info_shown;
  bool debug_shown;
  // Empty when the settings have nothing to report.
  std::string problem;
};

class LogSettingsTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(LogSettingsTest, FollowsTheEnvironment) {
  const auto& c = GetParam();
  const auto settings = log_settings_from(c.quesk_log, c.no_color);
  EXPECT_EQ(settings.colour, c.colour);
  // Asking about two neighbouring levels pins the threshold: info shown and debug hidden means the
  // default of info is in force.
  EXPECT_EQ(settings.filter.enabled(Level::info, "quesk_desktop"), c.info_shown);
  EXPECT_EQ(settings.filter.enabled(Level::debug, "quesk_desktop"), c.debug_shown);
  EXPECT_EQ(settings.problem, c.problem);
}

// Unset and empty variables give the same result: colour, and records from info up. A non-empty
// second value turns colour off whatever it says, even `0`. Directives that do not parse do not
// fail the call: the default filter is used and the parse error is handed on in `problem`.
INSTANTIATE_TEST_SUITE_P(Environment, LogSettingsTest,
                         ::testing::Values(EnvironmentCase{nullptr, nullptr, true, true, false, ""},
                                           EnvironmentCase{"", "", true, true, false, ""},
                                           EnvironmentCase{"quesk_desktop=debug", "1", false, true, true, ""},
                                           EnvironmentCase{"off", "0", false, false, false, ""},
                                           EnvironmentCase{"not a filter", nullptr, true, true, false,
                                                           "unknown log level `not a filter`"}));

struct LineCase {
  // Milliseconds since the start of 1970 in UTC; the last three digits become the fraction of the
  // second, so 1700000000123 ends in `.123Z`.
  std::uint64_t unix_ms;
  Level level;
  std::string message;
  std::vector<Field> fields;
  bool colour;
  // The whole expected output, with the line feed that closes it.
  std::string line;
};

class FormatLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FormatLineTest, WritesOneReadableLine) {
  const auto& c = GetParam();
  EXPECT_EQ(format_line(c.unix_ms, c.level, "quesk_desktop::jobs", c.message, c.fields, c.colour), c.line);
}

// Level names are padded on the left to five characters, which puts INFO and WARN in line with
// ERROR and TRACE, and the colour codes enclose that padding. 1709251199999 is the last
// millisecond of a leap day, so a slip in the calendar arithmetic shows up as a wrong date. A line
// feed inside the message is written as a backslash and `n`, which keeps one record on one line.
INSTANTIATE_TEST_SUITE_P(
    Lines, FormatLineTest,
    ::testing::Values(
        LineCase{1700000000123,
                 Level::info,
                 "job started",
                 {{"id", "7"}, {"path", "/tmp/a b.mp4"}},
                 false,
                 "2023-11-14T22:13:20.123Z  INFO quesk_desktop::jobs: job started id=7 path=\"/tmp/a b.mp4\"\n"},
        LineCase{1709251199999,
                 Level::error,
                 "job failed",
                 {},
                 true,
                 "2024-02-29T23:59:59.999Z \x1b[31mERROR\x1b[0m quesk_desktop::jobs: job failed\n"},
        LineCase{0,
                 Level::warn,
                 "slow",
                 {},
                 true,
                 "1970-01-01T00:00:00.000Z \x1b[33m WARN\x1b[0m quesk_desktop::jobs: slow\n"},
        LineCase{0,
                 Level::trace,
                 "first\nsecond",
                 {},
                 false,
                 "1970-01-01T00:00:00.000Z TRACE quesk_desktop::jobs: first\\nsecond\n"}));

struct ValueCase {
  std::string value;
  std::string written;
};

class FieldValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FieldValueTest, IsQuotedWhenItCouldBeMisread) {
  // Time, level, target and message stay fixed, so the written form of the value is the one thing
  // that differs between rows.
  const std::vector<Field> fields = {{"value", GetParam().value}};
  const auto line = format_line(0, Level::debug, "t", "m", fields, false);
  EXPECT_EQ(line, "1970-01-01T00:00:00.000Z DEBUG t: m value=" + GetParam().written + "\n");
}

// Quotes appear when the value is empty or holds a space, an equals sign, a quote, a backslash or
// a control character; letters outside ASCII need none. Inside the quotes, quotes and backslashes
// get a backslash and control characters become escapes, so an escape byte is written as `\x1b`
// and cannot colour the reader's terminal.
INSTANTIATE_TEST_SUITE_P(Values, FieldValueTest,
                         ::testing::Values(ValueCase{"plain", "plain"},
                                           ValueCase{"/home/\xC3\xBC/clip.mp4", "/home/\xC3\xBC/clip.mp4"},
                                           ValueCase{"", "\"\""}, ValueCase{"two words", "\"two words\""},
                                           ValueCase{"a=b", "\"a=b\""}, ValueCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
                                           ValueCase{"C:\\clips", "\"C:\\\\clips\""},
                                           ValueCase{"line\nnext\ttab", "\"line\\nnext\\ttab\""},
                                           ValueCase{"\x1b[31mred", "\"\\x1b[31mred\""}));

}  // namespace
}  // namespace quesk::core
