/*
 * Pins down how a clip record is read from JSON and written back, down to the exact error texts.
 * Small helpers build a minimal clip in the object or the array form; the tests vary it, read it,
 * and compare the record, its compact text or the message with its position cut off. The minimal
 * clip is the yardstick: what it leaves out shows the fallbacks, and the variants in the table
 * that should read must equal it.
 */
#include "records/clip.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace quesk::records {
namespace {

// The reading error without its position suffix.
std::string message(const std::string& error) { return error.substr(0, error.find(" at line")); }

// A clip object with the required members only, less `without`, plus `extra`.
std::string clip_text(std::string_view extra = "", std::string_view without = "") {
  const std::pair<std::string_view, std::string_view> required[] = {
      {"rank", "3"},  {"start_ms", "1000"},  {"end_ms", "9000"},     {"removed_ms", "250"},
      {"score", "2"}, {"excerpt", "\"Hi\""}, {"layout", "\"grid\""}, {"path", "\"/c/3.mp4\""}};
  std::string out = "{";
  for (const auto& [key, value] : required) {
    // This is a substring search, so one string can drop several members: "path rank" drops both,
    // and the error then names rank, which comes first in the record.
    if (without.find(key) != std::string_view::npos) continue;
    if (out.size() > 1) out += ',';
    out += "\"" + std::string(key) + "\":" + std::string(value);
  }
  // The extra text goes in as it stands, so it must start with its own comma. Coming after the
  // required members, it can repeat one of them.
  return out + std::string(extra) + "}";
}

// The first `length` members of the same clip in the array form.
std::string clip_array(std::size_t length) {
  // The order is that of the written members. The record has 23; the 24th element is there to
  // overrun it, and no greater length may be asked for.
  const std::vector<std::string> elements = {"3",         "1000", "9000",      "250",           "2",    R"("Hi")",
                                             R"("grid")", "null", R"("9:16")", R"("/c/3.mp4")", "null", "null",
                                             "null",      "null", "null",      "null",          "[]",   "null",
                                             "null",      "null", "null",      "null",          "null",
                                             "7"};
  std::string out = "[";
  for (std::size_t i = 0; i < length; ++i) out += (i ? "," : "") + elements[i];
  return out + "]";
}

Clip read_clip(std::string_view text) {
  auto clip = json::read_from_bytes<Clip>(text);
  EXPECT_TRUE(clip.ok()) << text << ": " << clip.error();
  // A failed read is reported but does not stop the test, so a default clip stands in for the
  // absent value.
  return clip.ok() ? *clip : Clip{};
}

std::string compact(const Clip& clip) {
  std::string out;
  EXPECT_TRUE(json::write_compact(clip, out).ok());
  return out;
}

TEST(ClipRecord, LeftOutMembersTakeTheirFallbacksAndAreWrittenInPlace) {
  // An integer score of 2 comes back as 2.0. Of the members left out, hashtags become an empty
  // list and the aspect ratio 9:16, while the others become null.
  EXPECT_EQ(compact(read_clip(clip_text())),
            R"({"rank":3,"start_ms":1000,"end_ms":9000,"removed_ms":250,"score":2.0,"excerpt":"Hi","layout":"grid",)"
            R"("layout_fallback":null,"aspect_ratio":"9:16","path":"/c/3.mp4","subtitle_path":null,"cover_path":null,)"
            R"("explanation":null,"spec_path":null,"title":null,"description":null,"hashtags":[],"prompt_match":null,)"
            R"("edited_at_ms":null,"rendered_at_ms":null,"verdict":null,"verdict_at_ms":null,"played_ms":null})");
}

// Every member is set, with quotes, a line break, backslashes and non-ASCII text among them, so
// that lost or badly escaped data breaks the equality.
TEST(ClipRecord, FullClipRoundTripsInBothForms) {
  Clip clip;
  clip.rank = 2;
  clip.start_ms = 61000;
  clip.end_ms = 95500;
  clip.removed_ms = 1200;
  clip.score = 0.8125;
  clip.excerpt = "So \"this\" is\nwhere it starts";
  clip.layout = "active_speaker";
  clip.layout_fallback = json::Value{{"asked", "split_screen"}, {"reason", "frame_too_square"}};
  clip.aspect_ratio = "1:1";
  clip.path = "C:\\clips\\2-1x1.mp4";
  clip.subtitle_path = "/c/2.srt";
  clip.cover_path = "/c/2.jpg";
  clip.explanation = json::Value{{"contributions", {{{"signal", "laughter"}, {"score", 0.4}}}}, {"warnings", {"dim"}}};
  clip.spec_path = "/c/2.spec.json";
  clip.title = "Where it starts";
  clip.description = "Über café";
  clip.hashtags = {"#start", "#talk"};
  clip.prompt_match = "the beginning";
  clip.edited_at_ms = 1717000000001;
  clip.rendered_at_ms = 1717000000002;
  clip.verdict = ClipVerdict::rejected;
  clip.verdict_at_ms = 1717000000003;
  clip.played_ms = 22867;

  auto pretty = json::write_pretty(clip);
  ASSERT_TRUE(pretty.ok());
  EXPECT_EQ(read_clip(*pretty), clip);
  EXPECT_EQ(read_clip(compact(clip)), clip);
}

// A fallback covers only an absent member: hashtags and aspect_ratio refuse an explicit null,
// while title and verdict take it.
TEST(ClipRecord, ReadingRulesAndRefusals) {
  const Clip minimal = read_clip(clip_text());
  // In the array form the reported length is the position of the first member that cannot be left
  // out. With 15 elements the read passes over description to rendered_at_ms, positions 15 to 19,
  // and stops at verdict, hence 20; with 8 it passes over aspect_ratio and stops at path, hence 9.
  // At the end only played_ms may be missing, so 22 elements still read.
  const struct {
    std::string json;
    const char* error;  // nullptr: reads as the minimal clip
  } cases[] = {
      {clip_text(R"(,"layout_fallback":null,"explanation":null,"title":null,"verdict":null,)"
                 R"("edited_at_ms":null,"rendered_at_ms":null,"verdict_at_ms":null,"played_ms":null)"),
       nullptr},
      {clip_text(R"(,"extra":{"deep":[1,{"x":null}]},"more":"text")"), nullptr},
      {clip_text(R"(,"aspect_ratio":"9:16","hashtags":[])"), nullptr},
      {clip_array(22), nullptr},
      {clip_array(23), nullptr},
      {clip_text("", "removed_ms"), "missing field `removed_ms`"},
      {clip_text("", "excerpt"), "missing field `excerpt`"},
      {clip_text("", "layout"), "missing field `layout`"},
      {clip_text("", "path rank"), "missing field `rank`"},
      {clip_text(R"(,"hashtags":null)"), "invalid type: null, expected a sequence"},
      {clip_text(R"(,"aspect_ratio":null)"), "invalid type: null, expected a string"},
      {clip_text(R"(,"rank":3)"), "duplicate field `rank`"},
      {clip_text(R"(,"verdict":"Rejected")"), "unknown variant `Rejected`, expected `approved` or `rejected`"},
      {clip_text(R"(,"verdict":1)"), "expected value"},
      {clip_text(R"(,"verdict":true)"), "expected value"},
      {clip_text(R"(,"verdict":["approved"])"), "expected value"},
      {clip_text(R"(,"verdict":{})"), "expected value"},
      {clip_text(R"(,"verdict":{"approved":null,"rejected":null})"), "expected value"},
      {clip_text(R"(,"verdict":{"approved":1})"), "invalid type: integer `1`, expected unit"},
      {R"({"rank":-1})", "invalid value: integer `-1`, expected usize"},
      {clip_text(R"(,"score":null)", "score"), "invalid type: null, expected f64"},
      {clip_array(21), "invalid length 21, expected struct Clip with 23 elements"},
      {clip_array(15), "invalid length 20, expected struct Clip with 23 elements"},
      {clip_array(8), "invalid length 9, expected struct Clip with 23 elements"},
      {clip_array(24), "trailing characters"},
      {"\"clip\"", "invalid type: string \"clip\", expected struct Clip"},
  };
  for (const auto& c : cases) {
    auto clip = json::read_from_bytes<Clip>(c.json);
    if (!c.error) {
      ASSERT_TRUE(clip.ok()) << c.json << ": " << clip.error();
      EXPECT_EQ(*clip, minimal) << c.json;
      continue;
    }
    ASSERT_FALSE(clip.ok()) << c.json;
    EXPECT_EQ(message(clip.error()), c.error) << c.json;
  }
}

TEST(ClipRecord, VerdictInTheObjectFormIsWrittenBackAsText) {
  const Clip clip = read_clip(clip_text(R"(,"verdict":{ "rejected" : null })"));
  EXPECT_EQ(clip.verdict, ClipVerdict::rejected);
  EXPECT_NE(compact(clip).find(R"("verdict":"rejected")"), std::string::npos);
}

TEST(ClipRecord, EngineValuesAreWrittenBackWithTheirMembersInNameOrder) {
  // The value goes in with warnings before contributions and signal before score, and comes out
  // sorted by name; the order given is not kept.
  const Clip clip = read_clip(
      clip_text(R"(,"explanation":{"warnings":["dim"],"contributions":[{"signal":"laughter","score":0.5}]})"));
  EXPECT_NE(
      compact(clip).find(R"("explanation":{"contributions":[{"score":0.5,"signal":"laughter"}],"warnings":["dim"]})"),
      std::string::npos);
}

TEST(ClipRecord, ListsMustBeArrays) {
  auto clips = json::read_from_bytes<std::vector<Clip>>(clip_text());
  ASSERT_FALSE(clips.ok());
  EXPECT_EQ(message(clips.error()), "invalid type: map, expected a sequence");
}

TEST(ClipRecord, PathThatIsNotUnicodeFailsTheWriteAndLeavesTheBuffer) {
  Clip clip = read_clip(clip_text());
  clip.spec_path = std::string("/c/\xff.json");
  // The buffer starts with a bracket to show that a failed write keeps what was there and adds
  // nothing, although members such as rank come before the bad path. The byte 0xff cannot occur in
  // UTF-8.
  std::string out = "[";
  auto written = json::write_compact(clip, out);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(out, "[");
  EXPECT_FALSE(json::write_pretty(clip).ok());
}

}  // namespace
}  // namespace quesk::records
