// The run base over a stand-in for the engine: /bin/sh printing what a test
// needs on its standard error, read as the engine's own lines are.

#include "engine/run.h"
#include "engine/time_limit.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quesk::engine {
namespace {

using records::JobState;
using Kind = EngineEvent::Kind;

// The shell takes the engine's place and gets the script through -c. `extra` is the run's own
// environment, added on top of what the setup provides, so scripts can refer to its variables.
EngineRun stand_in(const std::string& script, Environment extra = {}) {
  ToolPaths tools;
  tools.ffmpeg = "/usr/bin/ffmpeg";
  tools.ffprobe = "/usr/bin/ffprobe";
  return EngineRun(EngineSetup{"/bin/sh", tools}, {"-c", script}, std::move(extra));
}

// Prints `errors` on standard error as they are, then ends with `code` (none: killed).
EngineRun failing_with(const std::string& errors, std::optional<int> code) {
  // Signal 9 ends the shell without an exit code, which is the only way to reach the branch for a
  // run that has none to report.
  const std::string end = code ? "exit " + std::to_string(*code) : "kill -9 $$";
  // The text travels in a variable and is printed with %s, so quotes, backslashes and odd bytes
  // arrive unchanged.
  return stand_in("printf '%s' \"$ERRORS\" >&2; " + end, {{"ERRORS", errors}});
}

// Ended, but not yet reaped by the process that took it over.
bool zombie(pid_t pid) {
  // The state letter follows the program's name, which stands in parentheses and may contain some
  // itself, so the last one is searched for. In "1234 (sleep) Z 1" the letter lies two places
  // after it. If the process is gone the file can't be read, the text stays empty and the answer
  // is false.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'Z';
}

std::vector<std::string> held(const RecentLines& lines) { return {lines.lines().begin(), lines.lines().end()}; }

// The pauses make the pieces arrive apart, with breaks inside a JSON line and inside a plain one.
// Both have to be joined before they are read. The blank line is dropped, and so is the carriage
// return before the line feed.
TEST(EngineRun, EventsAndTheUsersLinesAreReadAsTheyArriveInPieces) {
  auto run =
      stand_in(R"(printf '%s' "$A" >&2; sleep 0.1; printf '%s' "$B" >&2; sleep 0.1; printf '%s' "$C" >&2; exit 1)",
               {{"A", R"({"fields":{"message":"render pro)"},
                {"B", "gress\",\"fraction\":0.5}}\nplain "},
                {"C", "text\r\n\n{\"fields\":{\"message\":\"exporting\"}}\npartial"}});
  std::vector<EngineEvent> events;
  auto end = run.run([&](const EngineEvent& e) { events.push_back(e); });
  ASSERT_TRUE(end.ok()) << end.error();
  EngineEvent render;
  render.kind = Kind::RenderProgress;
  render.fraction = 0.5;
  EngineEvent exporting;
  exporting.kind = Kind::Exporting;
  EXPECT_EQ(events, (std::vector<EngineEvent>{render, exporting}));
  // Progress and exporting lines became events and are not held as text. "partial" has no line end
  // but counts, because the run failed.
  EXPECT_EQ(held(end->lines), (std::vector<std::string>{"plain text", "partial"}));
  EXPECT_EQ(end->exit_code, 1);
}

// After a success the unfinished line is dropped, so no event comes and the last line stays
// "said". After a failure it may be the reason, so it is read as an event and kept as the last
// line too.
TEST(EngineRun, ALastLineWithoutItsEndCountsOnlyWhenTheRunFails) {
  const std::string cut_short = R"({"fields":{"message":"render progress","fraction":0.7}})";
  for (const int code : {0, 1}) {
    std::vector<EngineEvent> events;
    auto end = stand_in("printf 'said\n%s' \"$LAST\" >&2; exit " + std::to_string(code), {{"LAST", cut_short}})
                   .run([&](const EngineEvent& e) { events.push_back(e); });
    ASSERT_TRUE(end.ok()) << end.error();
    EXPECT_EQ(events.size(), code == 0 ? 0u : 1u) << code;
    EXPECT_EQ(end->last_line, code == 0 ? "said" : cut_short) << code;
  }
}

// Lines that are only progress never explain a failure. With an exit code the held lines stand
// alone, and the ending is told only if there are none; a killed run has its ending added after
// the lines.
TEST(EngineRun, ALongRunFailsWithItsRecentLinesOrHowItEnded) {
  const struct {
    std::string errors;
    std::optional<int> code;
    std::string text;
  } cases[] = {
      {"opening\ndisk full", 1, "opening\ndisk full"},
      {"opening\n"
       R"({"fields":{"message":"render progress","fraction":0.9}})",
       1, "opening"},
      {R"({"fields":{"message":"exporting"}})", 1, "The engine stopped with exit code 1."},
      {"", std::nullopt, "The engine stopped without reporting why."},
      {R"({"level":"INFO","fields":{"message":"transcribing"}})", std::nullopt,
       "transcribing\nThe engine stopped without reporting why."},
  };
  for (const auto& c : cases) {
    auto end = failing_with(c.errors, c.code).run();
    ASSERT_TRUE(end.ok()) << end.error();
    EXPECT_FALSE(end->succeeded());
    EXPECT_EQ(end->failure(), c.text) << c.errors;
  }
}

// Here only one line is told, the last that isn't blank, whether the run exited or was killed. Its
// leading spaces stay, and a byte that isn't UTF-8 becomes the replacement character. How the run
// ended is told only if every line is blank.
TEST(EngineRun, ARunThatAnswersFailsWithItsLastLineThatHoldsAnything) {
  const struct {
    std::string errors;
    std::optional<int> code;
    std::string text;
  } cases[] = {
      {"first\r\nlast\r\n\r\n   ", 1, "the engine refused: last"},
      {"first\r\nlast\r\n\r\n   ", std::nullopt, "the engine refused: last"},
      {"  padded reason \t\n\n", 2, "the engine refused:   padded reason \t"},
      {"only line without end", 2, "the engine refused: only line without end"},
      // Only a carriage return before a line feed ends a line.
      {"cut short\r", 2, "the engine refused: cut short\r"},
      {"bad byte \xff here\n", 2, "the engine refused: bad byte \xEF\xBF\xBD here"},
      {"", 2, "The engine stopped with exit code 2."},
      {" \n\r\n\t\n", std::nullopt, "The engine stopped without reporting why."},
  };
  for (const auto& c : cases) {
    auto answer = failing_with(c.errors, c.code).answer();
    ASSERT_FALSE(answer.ok()) << c.errors;
    EXPECT_EQ(answer.error(), c.text) << c.errors;
  }
  // A given line wins over the exit code, even over 0.
  EXPECT_EQ(engine_refusal("last", 0), "the engine refused: last");
}

TEST(EngineRun, TheEngineEnvironmentReachesTheRunWithTheRunsOwnOnTop) {
  auto answer = stand_in(R"(printf '%s|%s|%s' "$QUESK_TOOLS__FFMPEG" "$QUESK_INTELLIGENCE__HOST" "$TMPDIR")",
                         {{"TMPDIR", "/run/temp"}})
                    .answer();
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The middle part is empty because the setup names no host; the shell prints an unset variable
  // and an empty one alike.
  EXPECT_EQ(*answer, "/usr/bin/ffmpeg||/run/temp");
}

TEST(EngineRun, TheRunningProcessIsKeptForAStopAndReleasedAtTheEnd) {
  // A stop asked while the engine was starting reaches it as soon as it is kept.
  struct StopAtOnce final : StopRegistration {
    // Shares ownership, so the process object outlives the run and can be checked afterwards.
    std::shared_ptr<core::ChildProcess> kept;
    int released = 0;
    void keep(const std::shared_ptr<core::ChildProcess>& process) override {
      kept = process;
      // Stops from inside keep, the earliest moment possible. If that were lost, the script would
      // go on for its 30 seconds and end with exit code 0, which the check for no exit code would
      // catch.
      process->stop();
    }
    void release() override { ++released; }
  } stop;
  auto end = stand_in("echo started >&2; sleep 30").run({}, &stop);
  ASSERT_TRUE(end.ok()) << end.error();
  ASSERT_TRUE(stop.kept);
  EXPECT_FALSE(end->exit_code.has_value());
  // Released exactly once, even though the run was stopped and didn't end by itself.
  EXPECT_EQ(stop.released, 1);
}

TEST(EngineRun, ASilentEngineIsToldAtEachLimitUntilItIsHeardAgain) {
  using std::chrono::milliseconds;
  std::vector<milliseconds> silences;
  std::vector<std::size_t> heard_again_after;  // how many silences were told before each
  // Notes how many silences had been told at that moment, which fixes the order of the two
  // callbacks without comparing times.
  const SilenceWatch watch{milliseconds(150), [&](milliseconds silent) { silences.push_back(silent); },
                           [&] { heard_again_after.push_back(silences.size()); }};
  // Silent long enough for at least two limits, then a line, then a short end.
  auto end =
      stand_in("echo first >&2; sleep 0.6; echo second >&2; sleep 0.05; echo third >&2").run({}, nullptr, &watch);
  ASSERT_TRUE(end.ok()) << end.error();
  EXPECT_EQ(end->exit_code, 0);
  ASSERT_GE(silences.size(), 2u);
  EXPECT_GE(silences[0], milliseconds(150));
  for (std::size_t i = 1; i < silences.size(); ++i) EXPECT_GT(silences[i], silences[i - 1]);
  // One entry equal to the total means it was told once, after the last silence. The line that
  // follows 0.05 seconds later comes within the limit and causes no further call.
  EXPECT_EQ(heard_again_after, std::vector<std::size_t>{silences.size()});
  EXPECT_EQ(held(end->lines), (std::vector<std::string>{"first", "second", "third"}));

  // The second watch reuses the callbacks, which still write to these same lists.
  silences.clear();
  heard_again_after.clear();
  const SilenceWatch patient{std::chrono::seconds(30), watch.on_silent, watch.on_heard_again};
  ASSERT_TRUE(stand_in("echo one >&2; sleep 0.2; echo two >&2").run({}, nullptr, &patient).ok());
  EXPECT_TRUE(silences.empty());
  EXPECT_TRUE(heard_again_after.empty());
}

TEST(EngineRun, ARunPastItsTimeLimitIsStoppedWithTheProgramsItStarted) {
  // The stand-in waits in a program of its own, as the engine waits in ffprobe.
  TimeLimit limit(std::chrono::milliseconds(300));
  // The shell prints the process number of its background sleep, then waits. Stopping the shell
  // alone would leave that sleep running for 600 seconds.
  auto end = stand_in("sleep 600 & echo $! >&2; wait").run({}, &limit);
  ASSERT_TRUE(end.ok()) << end.error();
  EXPECT_TRUE(limit.ran_out());
  EXPECT_FALSE(end->succeeded());
  ASSERT_FALSE(end->last_line.empty());
  const auto sleeper = std::stoi(end->last_line);
  // Signal 0 sends nothing and only asks whether the process exists. An ended process still exists
  // until it is reaped, so a zombie counts as stopped too.
  EXPECT_TRUE(::kill(sleeper, 0) != 0 || zombie(sleeper)) << "the sleep it started still runs";

  // A run that ends in time must not mark the limit as run out. The output also comes back without
  // the line feed that echo adds.
  TimeLimit patient(std::chrono::seconds(30));
  auto quick = stand_in("echo done").run({}, &patient);
  ASSERT_TRUE(quick.ok()) << quick.error();
  EXPECT_FALSE(patient.ran_out());
  EXPECT_EQ(quick->output, "done");
}

// The program is looked for before starting, so the error names the path and no run result exists.
TEST(EngineRun, AMissingProgramIsNotStarted) {
  auto end = EngineRun(EngineSetup{"/nonexistent/quesk", {}}, {"doctor"}).run();
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(end.error(), "the engine could not be found: there is no program at /nonexistent/quesk");
}

// The dashes are added here, so callers pass the bare name. An empty value stays an argument of
// its own; if it were dropped, the next option would be taken for the title.
TEST(EngineCommandLine, PushArgValueAddsTheNamedOptionThenItsValue) {
  std::vector<std::string> args{"render"};
  push_arg_value(args, "crop", "0,0,720,1280");
  push_arg_value(args, "title", "");
  EXPECT_EQ(args, (std::vector<std::string>{"render", "--crop", "0,0,720,1280", "--title", ""}));
}

}  // namespace
}  // namespace quesk::engine
