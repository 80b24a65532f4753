/*
 * Reads JSON into probe outcomes, rejections and lists of exported clips, and pins both the
 * resulting records and the wording of errors. Tables pair a JSON text with an expected record or
 * message. Messages are mostly compared without their position; the one test about positions wraps
 * its input in a fixed prefix and compares them whole. Rejections are read from text and from a
 * parsed value, which holds both readers to the same rules.
 */
#include "records/probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quesk::records {
namespace {

// Without a position in the message, find returns npos and substr keeps the whole text, so errors
// from either reader can go through here.
std::string without_position(const std::string& message) { return message.substr(0, message.find(" at line")); }

// The argument is spliced in raw, so it must be valid array elements with commas between them. The
// 29 characters put in front of it count towards the columns expected further down.
std::string with_rejections(std::string_view rejections) {
  return R"({"validation":{"rejections":[)" + std::string(rejections) + "]}}";
}

TEST(ProbeOutcomeRecord, EmptyAnswerIsAFileWithNothingKnownAndNothingAgainstIt) {
  // An empty array is the positional form with no element given, so it takes the same defaults as
  // an empty object.
  for (const char* text : {"{}", " \n\t{ }\r\n", "[]"}) {
    auto outcome = json::read_from_text<ProbeOutcome>(text);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(*outcome, ProbeOutcome{});
    EXPECT_FALSE(outcome->media.frame_rate());
  }
}

// A present average decides alone: 0/0 beside a nominal 30/1 gives no rate, not 30. A null or
// missing average hands over to the nominal rate, which may also come as a pair, so [25,1] gives
// 25. A zero numerator or denominator means no rate.
TEST(ProbeOutcomeRecord, FrameRatePrefersTheAverageEvenWhenItIsUnusable) {
  const struct {
    const char* media;
    std::optional<double> rate;
  } cases[] = {
      {R"({"video":{"average_frame_rate":{"numerator":30000,"denominator":1001},)"
       R"("nominal_frame_rate":{"numerator":30,"denominator":1}}})",
       30000.0 / 1001},
      {R"({"video":{"nominal_frame_rate":{"numerator":30,"denominator":1}}})", 30.0},
      {R"({"video":{"average_frame_rate":null,"nominal_frame_rate":[25,1]}})", 25.0},
      {R"({"video":{"average_frame_rate":{"numerator":0,"denominator":0},)"
       R"("nominal_frame_rate":{"numerator":30,"denominator":1}}})",
       std::nullopt},
      {R"({"video":{"nominal_frame_rate":{"numerator":25,"denominator":0}}})", std::nullopt},
      {R"({"video":{"average_frame_rate":{"numerator":0,"denominator":1}}})", std::nullopt},
      {R"({"video":{"nominal_frame_rate":null}})", std::nullopt},
      {R"({"video":[]})", std::nullopt},
      {R"({"duration":5000,"video":null})", std::nullopt},
  };
  for (const auto& c : cases) {
    auto outcome = json::read_from_text<ProbeOutcome>(std::string(R"({"media":)") + c.media + "}");
    ASSERT_TRUE(outcome.ok()) << c.media << ": " << outcome.error();
    EXPECT_EQ(outcome->media.frame_rate(), c.rate) << c.media;
  }
}

// One bad member deep inside fails the entire read instead of falling back to a default. Null does
// not stand for a missing member here: {} reads, but a null media or null rejections is refused.
// 4294967296 is 2^32, one more than a u32 holds.
TEST(ProbeOutcomeRecord, RefusesAMalformedAnswerWhole) {
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {"", "EOF while parsing a value"},
      {R"({} {})", "trailing characters"},
      {R"({"media":{"duration":-1}})", "invalid value: integer `-1`, expected u64"},
      {R"({"media":{"duration":2.5}})", "invalid type: floating point `2.5`, expected u64"},
      {R"({"media":{"video":{"average_frame_rate":{"numerator":4294967296,"denominator":1}}}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"media":{"video":{"average_frame_rate":{"denominator":1}}}})", "missing field `numerator`"},
      {R"({"media":{"video":{"average_frame_rate":{}}}})", "missing field `numerator`"},
      {R"({"media":{"video":{"average_frame_rate":[30]}}})",
       "invalid length 1, expected struct FrameRate with 2 elements"},
      {R"({"media":{"video":{"nominal_frame_rate":null,"nominal_frame_rate":null}}})",
       "duplicate field `nominal_frame_rate`"},
      {R"({"media":{"video":"h264"}})", "invalid type: string \"h264\", expected struct VideoStream"},
      {R"({"media":null})", "invalid type: null, expected struct MediaInfo"},
      {R"({"validation":{"rejections":null}})", "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) {
    auto outcome = json::read_from_text<ProbeOutcome>(c.json);
    ASSERT_FALSE(outcome.ok()) << c.json;
    EXPECT_EQ(without_position(outcome.error()), c.error) << c.json;
  }
}

// The tag may stand anywhere in the object and is matched by exact case, so Too_Short becomes
// Other, like an unknown tag. Members the kind does not use are skipped without a type check. In
// the array form the tag comes first and the kind's members follow; a length error does not count
// the tag, so ["too_short"] has length 0.
TEST(RejectionRecord, TaggedByReasonWithTheKindsOwnMembers) {
  using R = Rejection;
  const struct {
    const char* json;
    std::optional<R::Kind> kind;  // none: refused with `error`
    const char* error;
    bool text_only;  // a parsed object cannot repeat a member
  } cases[] = {
      {R"({"reason":"no_streams"})", R::NoStreams{}, nullptr, false},
      {R"({"reason":"no_video_stream","minimum_ms":"ignored"})", R::NoVideoStream{}, nullptr, false},
      {R"({"reason":"no_audio_stream"})", R::NoAudioStream{}, nullptr, false},
      {R"({"reason":"unknown_duration"})", R::UnknownDuration{}, nullptr, false},
      {R"({"reason":"too_short","minimum_ms":2500,"hint":{"a":[1]}})", R::TooShort{2500}, nullptr, false},
      {R"({"minimum_ms":2500,"reason":"too_short"})", R::TooShort{2500}, nullptr, false},
      {R"({"reason":"resolution_too_low","minimum_height":720,"minimum_width":1280})", R::ResolutionTooLow{1280, 720},
       nullptr, false},
      {R"({"reason":"needs_subtitles","minimum_ms":"x"})", R::Other{}, nullptr, false},
      {R"({"reason":"Too_Short"})", R::Other{}, nullptr, false},
      {R"(["too_short",2500])", R::TooShort{2500}, nullptr, false},
      {R"(["no_streams",1,2])", R::NoStreams{}, nullptr, false},
      {R"({"reason":"too_short"})", std::nullopt, "missing field `minimum_ms`", false},
      {R"({"reason":"resolution_too_low","minimum_width":1280})", std::nullopt, "missing field `minimum_height`",
       false},
      {R"({"reason":"resolution_too_low","minimum_width":1280,"minimum_height":4294967296})", std::nullopt,
       "invalid value: integer `4294967296`, expected u32", false},
      {R"({"reason":"too_short","minimum_ms":-1})", std::nullopt, "invalid value: integer `-1`, expected u64", false},
      {R"({"reason":"too_short","minimum_ms":2.5})", std::nullopt, "invalid type: floating point `2.5`, expected u64",
       false},
      {R"({"minimum_ms":2500})", std::nullopt, "missing field `reason`", false},
      {R"({"reason":5})", std::nullopt, "invalid type: integer `5`, expected variant identifier", false},
      {R"({"reason":null})", std::nullopt, "invalid type: null, expected variant identifier", false},
      {R"("too_short")", std::nullopt, "invalid type: string \"too_short\", expected internally tagged enum Rejection",
       false},
      {R"(["too_short"])", std::nullopt, "invalid length 0, expected struct variant Rejection::TooShort with 1 element",
       false},
      {R"(["resolution_too_low",1280])", std::nullopt,
       "invalid length 1, expected struct variant Rejection::ResolutionTooLow with 2 elements", false},
      {R"([])", std::nullopt, "missing field `reason`", false},
      {R"({"reason":"no_streams","reason":"no_streams"})", std::nullopt, "duplicate field `reason`", true},
      {R"({"reason":"too_short","minimum_ms":1,"minimum_ms":2})", std::nullopt, "duplicate field `minimum_ms`", true},
      {R"({"reason":"no_streams","x":1,"x":2})", R::NoStreams{}, nullptr, true},
  };
  for (const auto& c : cases) {
    auto from_text = json::read_from_text<Rejection>(c.json);
    std::vector<std::pair<const char*, Result<Rejection>>> reads{{"text", from_text}};
    // value() is taken without a check, so a row that is also read as a value must be well-formed
    // JSON.
    if (!c.text_only) reads.emplace_back("value", json::read_from_value<Rejection>(json::parse_value(c.json).value()));
    for (const auto& [reader, rejection] : reads) {
      if (c.kind) {
        ASSERT_TRUE(rejection.ok()) << reader << " " << c.json << ": " << rejection.error();
        EXPECT_EQ(rejection->kind, *c.kind) << reader << " " << c.json;
        continue;
      }
      ASSERT_FALSE(rejection.ok()) << reader << " " << c.json;
      // Cutting the position lets one expected message serve both readers.
      EXPECT_EQ(without_position(rejection.error()), c.error) << reader << " " << c.json;
    }
  }
}

TEST(RejectionRecord, AFaultInTheKindsMembersIsPlacedAfterTheObject) {
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {with_rejections(R"({"reason":"too_short"})"), "missing field `minimum_ms` at line 1 column 51"},
      {with_rejections("{\"reason\":\"too_short\",\n\"minimum_ms\":-4}"),
       "invalid value: integer `-4`, expected u64 at line 2 column 16"},
      // A repeated tag is caught where it stands.
      {with_rejections(R"({"reason":"other","reason":"other"})"), "duplicate field `reason` at line 1 column 55"},
  };
  for (const auto& c : cases) {
    auto outcome = json::read_from_text<ProbeOutcome>(c.json);
    ASSERT_FALSE(outcome.ok()) << c.json;
    EXPECT_EQ(outcome.error(), c.error);
  }
}

// Vector equality compares order and length too, so a reader that sorted or merged rejections
// would fail here.
TEST(RejectionRecord, AllRejectionsAreKeptInTheEnginesOrder) {
  auto outcome = json::read_from_text<ProbeOutcome>(
      with_rejections(R"({"reason":"no_audio_stream"},{"reason":"too_short","minimum_ms":2500})"));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->validation.rejections,
            (std::vector<Rejection>{{Rejection::NoAudioStream{}}, {Rejection::TooShort{2500}}}));
}

// Objects and arrays may be mixed in one list; array elements are rank, path, bytes and encoded,
// in that order. An unknown named member is ignored, but a fifth array element stops the text
// reader with "trailing characters", and a missing fourth one is a length error.
TEST(ExportedClipRecord, EveryMemberIsRequired) {
  const struct {
    const char* json;
    const char* error;  // nullptr: reads
  } cases[] = {
      {R"([{"rank":2,"path":"/out/clip-2.mp4","bytes":1048576,"encoded":false,"extra":1},[3,"/out/c.mp4",7,true]])",
       nullptr},
      {R"([{"rank":2,"path":"/out/clip-2.mp4","encoded":true}])", "missing field `bytes`"},
      {R"([{"rank":2,"path":"/out/clip-2.mp4","bytes":1,"encoded":true,"rank":3}])", "duplicate field `rank`"},
      {R"([{"rank":2,"path":null,"bytes":1,"encoded":true}])", "invalid type: null, expected path string"},
      {R"([{"rank":2,"path":"/c.mp4","bytes":1,"encoded":"no"}])", "invalid type: string \"no\", expected a boolean"},
      {R"([[3,"/out/c.mp4",7]])", "invalid length 3, expected struct ExportedClip with 4 elements"},
      {R"([[3,"/out/c.mp4",7,true,1]])", "trailing characters"},
      {R"({"rank":2})", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    auto clips = json::read_from_text<std::vector<ExportedClip>>(c.json);
    // The expected clips below belong to the first row; another row that reads would need its own
    // expected value.
    if (!c.error) {
      ASSERT_TRUE(clips.ok()) << clips.error();
      EXPECT_EQ(*clips,
                (std::vector<ExportedClip>{{2, "/out/clip-2.mp4", 1048576, false}, {3, "/out/c.mp4", 7, true}}));
      continue;
    }
    ASSERT_FALSE(clips.ok()) << c.json;
    EXPECT_EQ(without_position(clips.error()), c.error) << c.json;
  }
}

}  // namespace
}  // namespace quesk::records
