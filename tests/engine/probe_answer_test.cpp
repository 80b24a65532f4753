/*
 * Checks how the engine's JSON answer about a recording is read into a duration, a frame rate and
 * an optional refusal sentence, and how that result is written out again as JSON. Three
 * table-driven tests hand answer texts to read_probe_outcome: readable ones, ones with rejections,
 * and malformed ones that must give an error and no result. The last test goes the other way, from
 * hand-built Probed values to compact JSON. The tests share only the constant and the helper
 * below, so rows can be added freely.
 */
#include "engine/probe_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quesk::engine {
namespace {

constexpr const char* no_streams_sentence =
    "This file can't be read as a video. It may be damaged, or not a video at all.";

// Inserts the text unquoted, so "null" becomes a JSON null and not a string. The duration is
// fixed, which is why each row built with this expects 61500 even where no frame rate can be
// worked out.
std::string with_video(std::string_view video) {
  return R"({"media":{"duration":61500,"video":)" + std::string(video) + "}}";
}

// Absent or null durations read as 0, not as an error. The average rate is taken before the
// nominal one, so 30000/1001 beats 30/1, and a rate with a zero numerator or denominator gives no
// frame rate.
TEST(ProbeAnswer, DurationAndFrameRate) {
  const struct {
    std::string answer;
    std::uint64_t duration_ms;
    std::optional<double> frame_rate;
  } cases[] = {
      {"{}", 0, std::nullopt},
      {R"({"media":{"duration":null}})", 0, std::nullopt},
      {with_video(R"({"average_frame_rate":{"numerator":30000,"denominator":1001},)"
                  R"("nominal_frame_rate":{"numerator":30,"denominator":1}})"),
       61500, 30000.0 / 1001},
      {with_video(R"({"nominal_frame_rate":{"numerator":30,"denominator":1}})"), 61500, 30.0},
      // An unusable average is not replaced by the nominal rate.
      {with_video(R"({"average_frame_rate":{"numerator":0,"denominator":0},)"
                  R"("nominal_frame_rate":{"numerator":30,"denominator":1}})"),
       61500, std::nullopt},
      {with_video(R"({"nominal_frame_rate":{"numerator":25,"denominator":0}})"), 61500, std::nullopt},
      {with_video(R"({"average_frame_rate":{"numerator":0,"denominator":1}})"), 61500, std::nullopt},
      {with_video("{}"), 61500, std::nullopt},
      {with_video("null"), 61500, std::nullopt},
      // The two-element array form: media, then validation.
      {R"([{"duration":2000,"video":{"nominal_frame_rate":[25,1]}},{"rejections":[]}])", 2000, 25.0},
      {" \t\r\n{\"media\":{\"duration\":5}}\n ", 5, std::nullopt},
  };
  for (const auto& c : cases) {
    auto probed = read_probe_outcome(c.answer);
    ASSERT_TRUE(probed.ok()) << c.answer << ": " << probed.error();
    EXPECT_EQ(probed->duration_ms, c.duration_ms) << c.answer;
    // The doubles are compared exactly: the first rate passes only as the quotient 30000.0 / 1001,
    // and a value rounded to 29.97 would fail.
    EXPECT_EQ(probed->frame_rate, c.frame_rate) << c.answer;
    EXPECT_EQ(probed->refused, std::nullopt) << c.answer;
  }
}

// Limits are told in whole seconds, rounded down: 2500 ms reads as 2 seconds and 9999 ms as 9.
// Reasons are matched with their case, so "No_Streams" gets the same general sentence as an
// unknown reason.
TEST(ProbeAnswer, RefusalIsTheSentenceForTheFirstRejection) {
  const struct {
    const char* rejections;
    const char* refused;
  } cases[] = {
      {R"({"reason":"no_streams"})", no_streams_sentence},
      {R"({"reason":"no_video_stream"})", "There is no picture in this file to cut clips from."},
      {R"({"reason":"no_audio_stream"},{"reason":"too_short","minimum_ms":2500})",
       "This recording has no sound track, which a run needs."},
      {R"({"reason":"unknown_duration"})", "This file doesn't say how long it runs, so it can't be cut."},
      {R"({"reason":"too_short","minimum_ms":2500})",
       "This recording is shorter than 2 seconds, the least a run can work with."},
      {R"({"minimum_ms":9999,"reason":"too_short"})",
       "This recording is shorter than 9 seconds, the least a run can work with."},
      {R"({"reason":"resolution_too_low","minimum_width":1280,"minimum_height":720})",
       "This video is smaller than 1280×720, too small to cut a sharp clip from."},
      {R"({"reason":"upside_down","angle":180})", "A run can't use this recording."},
      {R"({"reason":"No_Streams"})", "A run can't use this recording."},
  };
  for (const auto& c : cases) {
    // The row's text goes between the brackets as it is, so one row can hold several rejections
    // separated by commas.
    auto probed = read_probe_outcome(std::string(R"({"validation":{"rejections":[)") + c.rejections + "]}}");
    ASSERT_TRUE(probed.ok()) << c.rejections << ": " << probed.error();
    EXPECT_EQ(probed->refused, c.refused) << c.rejections;
  }
}

// The whole message is compared, position included. The column counts the characters read up to
// the fault: a missing field is noticed at the closing brace of its object, such as column 51 for
// the rejection without `minimum_ms`, and a duplicate at the end of the repeated name.
TEST(ProbeAnswer, MalformedAnswerIsRefusedWhole) {
  const struct {
    const char* answer;
    const char* fault;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{} {}", "trailing characters at line 1 column 3"},
      {R"({"validation":{"rejections":[{"reason":"too_short"}]}})", "missing field `minimum_ms` at line 1 column 51"},
      {R"({"validation":{"rejections":[{"minimum_ms":5}]}})", "missing field `reason` at line 1 column 45"},
      {R"({"media":{"video":{"average_frame_rate":{"numerator":30}}}})",
       "missing field `denominator` at line 1 column 56"},
      {R"({"media":{"duration":"long"}})", "invalid type: string \"long\", expected u64 at line 1 column 27"},
      {R"({"media":{},"media":{}})", "duplicate field `media` at line 1 column 19"},
  };
  for (const auto& c : cases) {
    auto probed = read_probe_outcome(c.answer);
    ASSERT_FALSE(probed.ok()) << c.answer;
    EXPECT_EQ(probed.error(), std::string("the engine's answer could not be read: ") + c.fault) << c.answer;
  }
}

// The braces fill Probed by position: duration, frame rate, refusal. A whole rate keeps its
// fraction as 25.0, and empty values are written as null rather than left out.
TEST(ProbeAnswer, AnsweredToThePageWithItsMembersInOrder) {
  const struct {
    Probed probed;
    const char* json;
  } cases[] = {
      {{61500, 25.0, no_streams_sentence},
       R"({"duration_ms":61500,"frame_rate":25.0,"refused":"This file can't be read as a video. It may be damaged, or not a video at all."})"},
      {{0, std::nullopt, std::nullopt}, R"({"duration_ms":0,"frame_rate":null,"refused":null})"},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(json::write_compact(c.probed, out).ok());
    EXPECT_EQ(out, c.json);
  }
}

}  // namespace
}  // namespace quesk::engine
