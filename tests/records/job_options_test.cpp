/*
 * Holds the job options reader to one set of rules whether it works straight from text or from an
 * already parsed value. Several tests run the same input through both paths, from_text and
 * from_value, and compare the result with the default record or with an exact message. Positions
 * and repeated keys are checked on the text path alone, and surplus array values get a different
 * message on each. The last tests write records out and read them back.
 */
#include "records/job_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quesk::records {
namespace {

// The five members that must stand in the object form.
const std::string required =
    R"("preset":"podcast","caption_style":"spotlight","pace":"natural","clip_count":5,"preview":false)";

// The five members come first and take up 95 characters with the opening brace, a length that one
// expected column below relies on. Extra members bring their own leading comma.
std::string with_required(std::string_view extra = "") { return "{" + required + std::string(extra) + "}"; }

// What the whole default record looks like, every member in declaration order.
constexpr const char* default_compact =
    R"({"preset":"podcast","layout":null,"caption_style":"spotlight","pace":"natural","brand_highlight":null,)"
    R"("brand_text":null,"brand_outline":null,"brand_uppercase":null,"brand_scale":null,"brand_kit_id":null,)"
    R"("brand_logo_path":null,"brand_logo_corner":null,"brand_logo_scale":null,"brand_logo_opacity":null,)"
    R"("brand_music_path":null,"brand_music_gain":null,"brand_ducking":null,"brand_hook_card":null,)"
    R"("brand_hook_seconds":null,"model":"large-v3","language":null,"translate":[],"aspect_ratios":["9:16"],)"
    R"("prompt":null,"clip_length":"auto","subject_tracking":true,"captions":true,"transcribe":true,"clip_count":5,)"
    R"("clip_ranges":[],"combine_clip_ranges":false,"pin_first_speaker":false,"allowed_layouts":null,)"
    R"("describe_clips":true,"preview":false})";

// The default record's 34 values after `preset`, as the array form lists them.
const std::string default_values_after_preset =
    R"(null,"spotlight","natural",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,)"
    R"("large-v3",null,[],["9:16"],null,"auto",true,true,true,5,[],false,false,null,true)";

Result<JobOptions> from_text(std::string_view text) {
  json::TextReader reader(text);
  return read_job_options(reader);
}

// A parse failure gets its own wording so that a broken test input is not taken for a refusal by
// the reader under test.
Result<JobOptions> from_value(std::string_view text) {
  auto value = json::parse_value(text);
  if (!value) return Error{"unparsable test input: " + value.error()};
  return job_options_from_value(*value);
}

std::string without_position(const std::string& message) { return message.substr(0, message.find(" at line")); }

std::string compact(const JobOptions& options) {
  std::string out;
  EXPECT_TRUE(json::write_compact(options, out).ok());
  return out;
}

TEST(JobOptionsRecord, MissingMembersTakeTheDefaultsOfTheWholeDefaultRecord) {
  for (auto read : {from_text, from_value}) {
    auto options = read(with_required());
    ASSERT_TRUE(options.ok()) << options.error();
    EXPECT_EQ(compact(*options), default_compact);
    EXPECT_EQ(*options, default_job_options());
  }
  // The default record is also written on its own, so a default changed in only one of the record,
  // the reader or the fixed text makes this test fail.
  EXPECT_EQ(compact(default_job_options()), default_compact);
}

TEST(JobOptionsRecord, ArrayFormNeedsAllThirtyFiveValues) {
  // Preset goes in front and preview behind, so leaving off the last value gives 34 and adding one
  // gives 36. Unlike the object form, the array form fills in no defaults.
  const std::string full = R"(["podcast",)" + default_values_after_preset + ",false]";
  for (auto read : {from_text, from_value}) {
    auto options = read(full);
    ASSERT_TRUE(options.ok()) << options.error();
    EXPECT_EQ(*options, default_job_options());
  }
  // With 36 values the text reader has what it needs after 35 and meets a comma where the bracket
  // should close, while a parsed array already has its full count. That is why each path has its
  // own message.
  const struct {
    std::string json;
    const char* text_error;
    const char* value_error;
  } cases[] = {
      {R"(["podcast",null,"spotlight","natural"])", "invalid length 4, expected struct JobOptions with 35 elements",
       "invalid length 4, expected struct JobOptions with 35 elements"},
      {R"(["podcast",)" + default_values_after_preset + "]",
       "invalid length 34, expected struct JobOptions with 35 elements",
       "invalid length 34, expected struct JobOptions with 35 elements"},
      {R"(["podcast",)" + default_values_after_preset + ",false,1]", "trailing characters",
       "invalid length 36, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    auto text = from_text(c.json);
    ASSERT_FALSE(text.ok()) << c.json;
    EXPECT_EQ(without_position(text.error()), c.text_error);
    auto value = from_value(c.json);
    ASSERT_FALSE(value.ok()) << c.json;
    EXPECT_EQ(value.error(), c.value_error);
  }
}

TEST(JobOptionsRecord, BothReadersCheckTheKindOfEveryMember) {
  // Missing members are named in record order: with both caption_style and clip_count absent,
  // caption_style is reported. Keys match by exact case and unknown ones are passed over, so
  // Preset does not stand in for preset. An integer is taken for a float, as with brand_scale 1,
  // but 5.0 is refused for the whole number clip_count. Null is fine for optional members such as
  // layout, yet not for model or translate, whose defaults apply only when they are absent.
  const struct {
    std::string json;
    const char* error;  // nullptr: reads
  } cases[] = {
      {"{}", "missing field `preset`"},
      {R"({"Preset":"podcast","caption":"clean","caption_style":"clean","pace":"fast","clip_count":1,"preview":true})",
       "missing field `preset`"},
      {R"({"preset":"podcast","pace":"fast","preview":true})", "missing field `caption_style`"},
      {R"({"preset":"podcast","caption_style":"clean","pace":"fast","clip_count":1})", "missing field `preview`"},
      {with_required(R"(,"layout":null,"allowed_layouts":null,"brand_kit_id":7,"brand_scale":1)"), nullptr},
      {with_required(R"(,"model":null)"), "invalid type: null, expected a string"},
      {with_required(R"(,"translate":null)"), "invalid type: null, expected a sequence"},
      {with_required(R"(,"translate":["en",2])"), "invalid type: integer `2`, expected a string"},
      {with_required(R"(,"captions":"yes")"), "invalid type: string \"yes\", expected a boolean"},
      {with_required(R"(,"brand_uppercase":1)"), "invalid type: integer `1`, expected a boolean"},
      {with_required(R"(,"brand_scale":"big")"), "invalid type: string \"big\", expected f64"},
      {with_required(R"(,"brand_kit_id":"7")"), "invalid type: string \"7\", expected u64"},
      {with_required(R"(,"brand_kit_id":-7)"), "invalid value: integer `-7`, expected u64"},
      {R"({"preset":"podcast","caption_style":"clean","pace":"fast","preview":true,"clip_count":5.0})",
       "invalid type: floating point `5.0`, expected usize"},
      {R"({"preset":"podcast","caption_style":"clean","pace":"fast","preview":true,"clip_count":-1})",
       "invalid value: integer `-1`, expected usize"},
      {R"({"preset":"podcast","caption_style":"clean","pace":"fast","preview":true,"clip_count":"5"})",
       "invalid type: string \"5\", expected usize"},
      {with_required(R"(,"clip_ranges":[{"start_ms":1}])"), "missing field `end_ms`"},
      {with_required(R"(,"allowed_layouts":"grid")"), "invalid type: string \"grid\", expected a sequence"},
      {"\"podcast\"", "invalid type: string \"podcast\", expected struct JobOptions"},
      {"null", "invalid type: null, expected struct JobOptions"},
  };
  for (const auto& c : cases) {
    for (auto read : {from_text, from_value}) {
      auto options = read(c.json);
      if (!c.error) {
        EXPECT_TRUE(options.ok()) << c.json << ": " << options.error();
        continue;
      }
      ASSERT_FALSE(options.ok()) << c.json;
      EXPECT_EQ(without_position(options.error()), c.error) << c.json;
    }
  }
}

TEST(JobOptionsRecord, GivenValuesAreKeptOverDefaults) {
  // The edit-recording screen's ask: no pin_first_speaker, no allowed_layouts.
  auto options =
      from_value(R"({"preset":"podcast","caption_style":"clean","pace":"fast","preview":false,)"
                 R"("clip_count":0,"clip_length":"full","aspect_ratios":[],"brand_scale":1,"brand_kit_id":7})");
  ASSERT_TRUE(options.ok()) << options.error();
  // Empty and zero are values, not gaps: the empty list is not replaced by 9:16, nor the count 0
  // by 5. Defaults fill in only what was left out.
  EXPECT_TRUE(options->aspect_ratios.empty());
  EXPECT_EQ(options->brand_scale, 1.0);
  EXPECT_EQ(options->brand_kit_id, 7u);
  EXPECT_EQ(options->clip_count, 0u);
  EXPECT_EQ(options->clip_length, "full");
  EXPECT_FALSE(options->pin_first_speaker);
  EXPECT_FALSE(options->allowed_layouts);
}

TEST(JobOptionsRecord, TextReaderNamesThePositionAndRefusesRepeatedKeys) {
  // Columns count from 1. A repeated key is refused at its closing quote, before its value is
  // looked at, so giving an equal value does not help. In the last case the required part ends at
  // column 95, the first layout with its two commas takes 17 more and the second key 8, which
  // gives 120.
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {"{}", "missing field `preset` at line 1 column 2"},
      {"{\n  \"layout\": null,\n  \"layout\": \"grid\"}", "duplicate field `layout` at line 3 column 10"},
      {with_required(R"(,"layout":"grid","layout":"grid")"), "duplicate field `layout` at line 1 column 120"},
  };
  for (const auto& c : cases) {
    auto options = from_text(c.json);
    ASSERT_FALSE(options.ok()) << c.json;
    EXPECT_EQ(options.error(), c.error);
  }
}

TEST(JobOptionsRecord, TextReaderStopsAfterTheValue) {
  const std::string text = with_required() + R"(,"next")";
  json::TextReader reader(text);
  ASSERT_TRUE(read_job_options(reader).ok());
  // What follows the closing brace is left for the caller, so the options can be read from inside
  // a larger text.
  EXPECT_EQ(reader.peek(), ',');
}

TEST(JobOptionsRecord, EveryMemberRoundTripsThroughThePrettyForm) {
  // All members but preset, caption_style and pace are moved off their defaults, so one that was
  // dropped in writing or reading would break the equality.
  JobOptions options = default_job_options();
  options.layout = "split_screen";
  options.brand_highlight = "#facc15";
  options.brand_text = "#ffffff";
  options.brand_outline = "#000000";
  options.brand_uppercase = true;
  options.brand_scale = 1.25;
  // The largest 64-bit unsigned value; a detour through a double, which holds every integer only
  // up to 2^53, would change it.
  options.brand_kit_id = 18446744073709551615u;
  options.brand_logo_path = "C:\\brand\\logo.png";
  options.brand_logo_corner = "top_right";
  options.brand_logo_scale = 0.2;
  options.brand_logo_opacity = 0.8;
  options.brand_music_path = "/music/bed.mp3";
  options.brand_music_gain = -18;
  options.brand_ducking = false;
  options.brand_hook_card = true;
  options.brand_hook_seconds = 2.5;
  options.model = "small";
  options.language = "de";
  options.translate = {"en", "fr"};
  options.aspect_ratios = {"9:16", "1:1"};
  options.prompt = "the \"funny\" bits";
  options.clip_length = "medium";
  options.subject_tracking = false;
  options.captions = false;
  options.transcribe = false;
  options.clip_count = 12;
  options.clip_ranges = {{0, 1000}, {5000, 9000}};
  options.combine_clip_ranges = true;
  options.pin_first_speaker = true;
  options.allowed_layouts = std::vector<std::string>{"grid"};
  options.describe_clips = false;
  options.preview = true;
  auto pretty = json::write_pretty(options);
  ASSERT_TRUE(pretty.ok());
  // These 40 characters fix the two-space indent, the space after the colon and one member per
  // line.
  EXPECT_EQ(pretty->substr(0, 40), "{\n  \"preset\": \"podcast\",\n  \"layout\": \"sp");
  EXPECT_NE(pretty->find("\"brand_music_gain\": -18.0,"), std::string::npos);
  EXPECT_EQ(json::read_from_bytes<JobOptions>(*pretty).value(), options);
  EXPECT_EQ(from_text(compact(options)).value(), options);
}

TEST(JobOptionsRecord, NonFiniteFloatsAreWrittenAsNullAndReadBackAsNone) {
  JobOptions options = default_job_options();
  options.brand_scale = INFINITY;
  options.brand_hook_seconds = std::nan("");
  // JSON has no infinity or NaN, so the write succeeds and the values are lost. The comparison is
  // with the defaults, since a NaN never equals itself and the changed record could not match.
  const std::string text = compact(options);
  EXPECT_NE(text.find(R"("brand_scale":null)"), std::string::npos);
  auto back = from_text(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, default_job_options());
}

}  // namespace
}  // namespace quesk::records
