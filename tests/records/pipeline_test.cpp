/*
 * Checks how the result of a pipeline run, with its stage times and clips, is read from bytes,
 * filled with defaults, refused and written back. Clips are mostly tested inside an outcome, so a
 * refused clip shows up as a failure of the whole. One test instead drives the clip reader
 * directly on a TextReader, and transcript segments come from a parsed json::Value. The helpers
 * build on each other: one makes a clip's text, the next wraps clip texts in an outcome, and
 * another strips the position from a message.
 */
#include "records/pipeline.h"

#include <gtest/gtest.h>

#include <string>

namespace quesk::records {
namespace {

// A message without a position comes back whole, because find then returns npos.
std::string without_position(const std::string& message) { return message.substr(0, message.find(" at line")); }

// A clip with only its required members, and `extra` members after them.
std::string clip(std::string_view extra = "") {
  // The extra text goes in before the closing brace, so it must be empty or start with a comma.
  return R"({"rank":1,"start_ms":1000,"end_ms":31000,"score":0.9,"path":"/jobs/a/clip-1.mp4")" + std::string(extra) +
         "}";
}

// The argument is pasted between the brackets unchanged. Callers put commas between clips
// themselves, and can pass an array or a bare string to test other forms.
std::string outcome_with_clips(const std::string& clips) { return R"({"state":"completed","clips":[)" + clips + "]}"; }

TEST(PipelineOutcomeRecord, OnlyAStateReadsWithTheDefaults) {
  // Whitespace after the value is accepted, while other text there counts as trailing characters.
  auto outcome = json::read_from_bytes<PipelineOutcome>("{\"state\":\"completed\"}\n\n");
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->state, JobState::completed);
  EXPECT_EQ(outcome->source_duration_ms, 0u);
  EXPECT_TRUE(outcome->stage_ms.empty());
  EXPECT_TRUE(outcome->clips.empty());
  EXPECT_FALSE(outcome->scored_the_picture);
  // This flag defaults to true, unlike the one above it, so a missing member is not the same as
  // false.
  EXPECT_TRUE(outcome->transcribed);
  // The array form needs only the state.
  EXPECT_EQ(json::read_from_bytes<PipelineOutcome>(R"(["completed"])").value(), *outcome);
}

TEST(PipelineOutcomeRecord, FullOutcomeKeepsStageTimesAndClipsInOrder) {
  // A state may be a string or an object with one null member, so {"failed":null} equals "failed".
  // Stage times form a list and not a map: validating appears twice, with 12 and 5, and both
  // entries stay in order.
  auto outcome = json::read_from_bytes<PipelineOutcome>(
      R"({"transcribed":false,"scored_the_picture":true,"state":{"failed":null},"source_duration_ms":600000,)"
      R"("stage_ms":[["validating",12],[{"transcribing":null},3400],["validating",5]],)"
      R"("clips":[)" +
      clip(R"(,"aspect_ratio":"1:1")") + "," + clip(R"(,"aspect_ratio":"16:9")") + "]}");
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->state, JobState::failed);
  EXPECT_EQ(outcome->source_duration_ms, 600000u);
  EXPECT_EQ(
      outcome->stage_ms,
      (std::vector<StageTime>{{JobState::validating, 12}, {JobState::transcribing, 3400}, {JobState::validating, 5}}));
  ASSERT_EQ(outcome->clips.size(), 2u);
  // Two clips may share a rank, here with different aspect ratios; neither replaces the other.
  EXPECT_EQ(outcome->clips[0].rank, outcome->clips[1].rank);
  EXPECT_EQ(outcome->clips[0].aspect_ratio, "1:1");
  EXPECT_EQ(outcome->clips[1].aspect_ratio, "16:9");
  EXPECT_TRUE(outcome->scored_the_picture);
  EXPECT_FALSE(outcome->transcribed);
}

TEST(PipelineOutcomeRecord, WrittenAsItIsReadWithStageTimesAsPairs) {
  // This local hides the clip() helper for the rest of the test.
  PipelineClip clip;
  clip.rank = 2;
  clip.end_ms = 31000;
  clip.score = 0.5;
  clip.path = "/jobs/a/clip-2.mp4";
  // Both flags are the opposite of their defaults, so losing either of them would break the round
  // trip below.
  const PipelineOutcome outcome{
      JobState::completed, 600000, {{JobState::validating, 12}, {JobState::rendering, 3400}}, {clip}, true, false};
  std::string text;
  ASSERT_TRUE(json::write_compact(outcome, text).ok());
  // The clip's own members are left out of the text checks; the round trips cover them.
  EXPECT_TRUE(text.starts_with(
      R"({"state":"completed","source_duration_ms":600000,"stage_ms":[["validating",12],["rendering",3400]],"clips":[{)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"(}],"scored_the_picture":true,"transcribed":false,"fewer_clips":null})")) << text;
  EXPECT_EQ(json::read_from_bytes<PipelineOutcome>(text).value(), outcome);
  EXPECT_EQ(json::read_from_bytes<PipelineOutcome>(json::write_pretty(outcome).value()).value(), outcome);
}

TEST(PipelineOutcomeRecord, RefusesAnythingButOneWellFormedOutcome) {
  // Each row must fail, so there is no null error here. A stage time needs exactly two elements:
  // one gives an invalid length, three give trailing characters. The outcome array holds at most
  // seven, so the eighth is refused. Members with defaults may be left out, but null doesn't stand
  // for the default in transcribed or stage_ms.
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {R"({"source_duration_ms":5})", "missing field `state`"},
      {R"({"state":"completed"}{"state":"completed"})", "trailing characters"},
      {R"({"state":"completed","state":"failed"})", "duplicate field `state`"},
      {R"({"state":"done"})",
       "unknown variant `done`, expected one of `queued`, `validating`, `normalizing`, `analyzing_audio`, "
       "`analyzing_video`, `transcribing`, `tracking_faces`, `selecting_clips`, `rendering`, `completed`, `failed`, "
       "`cancelled`"},
      {R"({"state":"completed","transcribed":null})", "invalid type: null, expected a boolean"},
      {R"({"state":"completed","source_duration_ms":-5})", "invalid value: integer `-5`, expected u64"},
      {R"({"state":"completed","stage_ms":{"rendering":5}})", "invalid type: map, expected a sequence"},
      {R"({"state":"completed","stage_ms":null})", "invalid type: null, expected a sequence"},
      {R"({"state":"completed","stage_ms":[["rendering",5,6]]})", "trailing characters"},
      {R"({"state":"completed","stage_ms":[["rendering"]]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"state":"completed","stage_ms":[[]]})", "invalid length 0, expected a tuple of size 2"},
      {R"({"state":"completed","stage_ms":[{"rendering":5}]})", "invalid type: map, expected a tuple of size 2"},
      {R"({"state":"completed","stage_ms":["rendering"]})",
       "invalid type: string \"rendering\", expected a tuple of size 2"},
      {R"({"state":"completed","stage_ms":[["rendering",1.5]]})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"state":"completed","stage_ms":[["Rendering",1]]})",
       "unknown variant `Rendering`, expected one of `queued`, `validating`, `normalizing`, `analyzing_audio`, "
       "`analyzing_video`, `transcribing`, `tracking_faces`, `selecting_clips`, `rendering`, `completed`, `failed`, "
       "`cancelled`"},
      {R"(["completed",0,[],[],false,true,null,1])", "trailing characters"},
      {R"("completed")", "invalid type: string \"completed\", expected struct PipelineOutcome"},
  };
  for (const auto& c : cases) {
    auto outcome = json::read_from_bytes<PipelineOutcome>(c.json);
    ASSERT_FALSE(outcome.ok()) << c.json;
    EXPECT_EQ(without_position(outcome.error()), c.error) << c.json;
    EXPECT_NE(outcome.error().find(" at line 1 column "), std::string::npos) << outcome.error();
  }
}

TEST(PipelineClipRecord, MissingMembersTakeTheirFallbacks) {
  auto outcome = json::read_from_bytes<PipelineOutcome>(outcome_with_clips(clip(R"(,"label":{"deep":[1]})")));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  const PipelineClip& read = outcome->clips.at(0);
  PipelineClip expected;
  expected.rank = 1;
  expected.start_ms = 1000;
  expected.end_ms = 31000;
  expected.score = 0.9;
  expected.path = "/jobs/a/clip-1.mp4";
  EXPECT_EQ(read, expected);
  // The comparison above would pass whatever the record's defaults are, so this and the next check
  // pin the actual values.
  EXPECT_EQ(read.aspect_ratio, "9:16");
  EXPECT_EQ(read.removed_ms, 0u);
}

TEST(PipelineClipRecord, FreeValuesArePassedOnAndNullMeansNone) {
  // Null means no layout_fallback, while {} is a value and is kept as an empty object. The
  // explanation is held as free JSON, with no fixed members.
  auto outcome = json::read_from_bytes<PipelineOutcome>(outcome_with_clips(
      clip(R"(,"layout_fallback":null,"explanation":{"warnings":["dark"]})") + "," +
      clip(R"(,"layout_fallback":{},"title":null,"subtitle_path":"/a.srt","hashtags":["#a","#b"])")));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  const auto& clips = outcome->clips;
  EXPECT_FALSE(clips[0].layout_fallback);
  EXPECT_EQ(clips[0].explanation, json::parse_value(R"({"warnings":["dark"]})").value());
  EXPECT_EQ(clips[1].layout_fallback, json::Value::object());
  EXPECT_FALSE(clips[1].title);
  EXPECT_EQ(clips[1].subtitle_path, std::filesystem::path("/a.srt"));
  EXPECT_EQ(clips[1].hashtags, (std::vector<std::string>{"#a", "#b"}));
}

TEST(PipelineClipRecord, RefusalsFailTheWholeOutcome) {
  // Ten elements, ending with the path and left open. That is enough to read, and nine are
  // refused. The full form adds eight more to make 18, and a nineteenth is trailing characters.
  const std::string ten = R"([1,0,5,0,0.5,"","",null,"9:16","/c.mp4")";
  // Null is refused for excerpt and hashtags, although the title takes it as none. Where several
  // members are missing, rank is the one named.
  const struct {
    std::string clip;
    const char* error;  // nullptr: reads
  } cases[] = {
      {R"({"rank":1,"start_ms":0,"end_ms":5,"score":0.5})", "missing field `path`"},
      {R"({"path":"/c.mp4"})", "missing field `rank`"},
      {clip(R"(,"score":1)"), "duplicate field `score`"},
      {clip(R"(,"excerpt":null)"), "invalid type: null, expected a string"},
      {clip(R"(,"hashtags":null)"), "invalid type: null, expected a sequence"},
      {R"({"rank":1.0,"start_ms":0,"end_ms":5,"score":0.5,"path":"/c.mp4"})",
       "invalid type: floating point `1.0`, expected usize"},
      {R"({"rank":1,"start_ms":0,"end_ms":5,"score":"high","path":"/c.mp4"})",
       "invalid type: string \"high\", expected f64"},
      {ten + "]", nullptr},
      {ten + R"(,null,null,null,null,null,null,[],null])", nullptr},
      {ten + R"(,null,null,null,null,null,null,[],null,1])", "trailing characters"},
      {R"([1,0,5,0,0.5,"","",null,"9:16"])", "invalid length 9, expected struct PipelineClip with 18 elements"},
      {R"([1,0,5,0])", "invalid length 4, expected struct PipelineClip with 18 elements"},
      {R"([1,0])", "invalid length 2, expected struct PipelineClip with 18 elements"},
      {R"("clip")", "invalid type: string \"clip\", expected struct PipelineClip"},
  };
  for (const auto& c : cases) {
    auto outcome = json::read_from_bytes<PipelineOutcome>(outcome_with_clips(c.clip));
    if (!c.error) {
      EXPECT_TRUE(outcome.ok()) << c.clip << ": " << outcome.error();
      continue;
    }
    ASSERT_FALSE(outcome.ok()) << c.clip;
    EXPECT_EQ(without_position(outcome.error()), c.error) << c.clip;
  }
}

TEST(PipelineClipRecord, ReadInPlaceWithThePositionOfAFailure) {
  const std::string text = "[" + clip() + ",\n{\"rank\":2}]";
  json::TextReader reader(text);
  // Steps over the opening bracket, so the reader stands at the first clip.
  reader.advance();
  auto first = read_pipeline_clip(reader);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->rank, 1u);
  // The clip reader stops right after its own value, which lets the array go on from the comma.
  ASSERT_TRUE(reader.next_element(false));
  auto second = read_pipeline_clip(reader);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "missing field `start_ms` at line 2 column 10");
}

TEST(TranscriptSegmentRecord, TextAndRangeInMilliseconds) {
  // The range uses start and end here, not start_ms and end_ms. The unknown speaker is skipped,
  // and the leading space in the text is kept.
  auto segment = json::read_from_value<TranscriptSegment>(
      json::parse_value(R"({"text":" Hello there","range":{"start":120,"end":900},"speaker":2})").value());
  ASSERT_TRUE(segment.ok()) << segment.error();
  EXPECT_EQ(*segment, (TranscriptSegment{" Hello there", {120, 900}}));
  // The end is missing too, but the bad start is met first and is what gets reported.
  auto broken =
      json::read_from_value<TranscriptSegment>(json::parse_value(R"({"text":"x","range":{"start":-1}})").value());
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "invalid value: integer `-1`, expected u64");
}

}  // namespace
}  // namespace quesk::records
