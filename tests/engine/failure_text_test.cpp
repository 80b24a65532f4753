/*
 * Checks the text shown when an engine run fails. RecentLines keeps a bounded tail of output, and
 * engine_error_from_lines joins that tail or, when it is empty, gives the same sentence as
 * engine_exit_message does for the exit code. EngineRunError turns each kind of failure of a run
 * into one sentence through display.
 */
#include "engine/failure_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quesk::engine {
namespace {

std::vector<std::string> held(const RecentLines& lines) { return {lines.lines().begin(), lines.lines().end()}; }

TEST(RecentLines, KeepsTheNewestTailWithinTheBound) {
  RecentLines lines;
  // With the line feed each line counts as 1000 bytes, so four make 4000 and just fit. Adding z
  // needs 2 more, which pushes out the oldest line and leaves 3002.
  const std::string line_of_1000_bytes(999, 'a');  // with its line feed
  for (int i = 0; i < 4; ++i) lines.add(line_of_1000_bytes);
  EXPECT_EQ(lines.lines().size(), 4u) << "exactly at the bound";
  lines.add("z");
  EXPECT_EQ(held(lines), (std::vector<std::string>{line_of_1000_bytes, line_of_1000_bytes, line_of_1000_bytes, "z"}));

  RecentLines short_lines;
  for (int i = 0; i < 10; ++i) short_lines.add("line " + std::to_string(i));
  // A line longer than the whole bound is still kept uncut. It drives out all ten short lines,
  // then goes itself as soon as another line arrives, so the newest line is held in either case.
  const std::string long_line(5000, 'x');
  short_lines.add(long_line);
  EXPECT_EQ(held(short_lines), std::vector<std::string>{long_line});
  short_lines.add("after");
  EXPECT_EQ(held(short_lines), std::vector<std::string>{"after"});
}

TEST(EngineErrorText, RecentLinesJoinedOrTheExitSentence) {
  RecentLines lines;
  lines.add("first");
  lines.add("second");
  // With lines at hand a known exit code is left out of the text; it is used when there are none.
  EXPECT_EQ(engine_error_from_lines(lines, 1), "first\nsecond");
  EXPECT_EQ(engine_error_from_lines(RecentLines{}, 3), "The engine stopped with exit code 3.");
  EXPECT_EQ(engine_error_from_lines(RecentLines{}, std::nullopt), "The engine stopped without reporting why.");
  // Killed from outside, it leaves only what it was doing.
  EXPECT_EQ(engine_error_from_lines(lines, std::nullopt), "first\nsecond\nThe engine stopped without reporting why.");
}

TEST(EngineErrorText, ExitSentences) {
  const std::string missing =
      "The engine could not start because a library it needs is missing. Reinstalling QueskCut puts back the ones "
      "it ships with. (Windows error 0xC0000135)";
  const std::string damaged =
      "The engine could not start because a library it loads is damaged or the wrong version. Reinstalling QueskCut "
      "replaces the ones it ships with. (Windows error ";
  // Windows statuses are unsigned 32-bit numbers, but the exit code is held in an int, so they
  // appear negative: 0xC0000135 is -1073741515. Statuses with their own sentence are printed back
  // in hex, other codes as the signed number.
  const struct {
    std::optional<int> code;
    std::string text;
  } cases[] = {
      {std::nullopt, "The engine stopped without reporting why."},
      {-1073741515, missing},
      {static_cast<int>(0xC000007Bu), damaged + "0xC000007B)"},
      {static_cast<int>(0xC0000139u), damaged + "0xC0000139)"},
      {static_cast<int>(0xC0000142u), damaged + "0xC0000142)"},
      {static_cast<int>(0xC000001Du),
       "The engine stopped because this computer's processor lacks an instruction it uses: QueskCut needs a "
       "processor with AVX2. (Windows error 0xC000001D)"},
      {3, "The engine stopped with exit code 3."},
      {-5, "The engine stopped with exit code -5."},
      {0, "The engine stopped with exit code 0."},
      // Other status codes of the same family are plain codes.
      {static_cast<int>(0xC0000005u), "The engine stopped with exit code -1073741819."},
  };
  // The fallback to 0 affects only the failure note, where a missing code looks like the real 0
  // row.
  for (const auto& c : cases) EXPECT_EQ(engine_exit_message(c.code), c.text) << c.code.value_or(0);
}

// Storage and message texts are shown word for word, while the other kinds put what went wrong in
// front of the detail. The byte 0xFF in a path becomes U+FFFD, so the sentence stays valid UTF-8.
TEST(EngineRunErrorText, EachKindShownAsItsSentence) {
  const struct {
    EngineRunError error;
    const char* text;
  } cases[] = {
      {EngineRunError::storage("could not write the record /lib/p/project.json: Permission denied (os error 13)"),
       "could not write the record /lib/p/project.json: Permission denied (os error 13)"},
      {EngineRunError::not_started("Cloud options are unavailable in Offline Edition."),
       "the engine could not be started: Cloud options are unavailable in Offline Edition."},
      {EngineRunError::message("The engine stopped with exit code 3."), "The engine stopped with exit code 3."},
      {EngineRunError::outcome_missing("/jobs/j/pipeline.json", "No such file or directory (os error 2)"),
       "the engine finished but wrote nothing to /jobs/j/pipeline.json: No such file or directory (os error 2)"},
      {EngineRunError::outcome_unreadable("/jobs/\xff/pipeline.json", "expected value at line 1 column 1"),
       "the outcome at /jobs/\xEF\xBF\xBD/pipeline.json could not be read: expected value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.display(), c.text);
}

}  // namespace
}  // namespace quesk::engine
