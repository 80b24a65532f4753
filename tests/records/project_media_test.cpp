/*
 * Pins how a media record is written as compact text, as a JSON value and as a list, and what is
 * accepted when it is read back. Two fixtures feed the tests: a record with its members filled in,
 * compared with literal output, and a minimal JSON text to which single members are added. Round
 * trips compare whole records, while refusals compare the error message with its position cut off.
 */
#include "records/project_media.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace quesk::records {
namespace {

// Several expected strings below repeat this id as a literal, so a change here has to be made
// there as well.
constexpr std::string_view media_id = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";

std::string message(const std::string& error) { return error.substr(0, error.find(" at line")); }

// Holds the four members that suffice for a read. The extra text goes in unchanged before the
// closing brace, so it must begin with its own comma; naming one of the four again makes a
// duplicate.
std::string minimal_text(std::string_view extra = "") {
  return R"({"id":")" + std::string(media_id) + R"(","kind":"audio","name":"beat.mp3","path":"/m/beat.mp3")" +
         std::string(extra) + "}";
}

// Sets all 20 members, so a mix-up or omission in the writers shows in the output; a new member
// should be set here too. The quotes in the name and the backslashes in the path need escaping in
// JSON, and the peaks cover a whole number, written 0.0, and an exponent, written 1e-6.
ProjectMedia full_media() {
  ProjectMedia media;
  media.id = *core::Uuid::parse(media_id);
  media.kind = "video";
  media.name = "b-roll \"city\".mov";
  media.path = "C:\\media\\b-roll.mov";
  media.source_url = "https://example.com/b-roll";
  media.proxy_path = "/m/proxy.mp4";
  media.thumbnails_path = "/m/sheet.jpg";
  media.thumbnail_columns = 10;
  media.thumbnail_rows = 4;
  media.duration_ms = 12500;
  media.width = 1920;
  media.height = 1080;
  media.frame_rate = 29.97;
  media.video_codec = "h264";
  media.audio_codec = "aac";
  media.audio_channels = 2;
  media.audio_sample_rate = 48000;
  media.size_bytes = 73400320;
  media.peaks = {0.0, 0.5, 1e-6};
  media.beats_ms = {500, 1000};
  return media;
}

TEST(ProjectMediaRecord, CompactFormListsMembersInDeclaredOrderAndReadsBack) {
  std::string out;
  serialize_project_media(full_media(), out);
  EXPECT_EQ(out, R"({"id":"9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d","kind":"video","name":"b-roll \"city\".mov",)"
                 R"("path":"C:\\media\\b-roll.mov","source_url":"https://example.com/b-roll",)"
                 R"("proxy_path":"/m/proxy.mp4","thumbnails_path":"/m/sheet.jpg","thumbnail_columns":10,)"
                 R"("thumbnail_rows":4,"duration_ms":12500,"width":1920,"height":1080,"frame_rate":29.97,)"
                 R"("video_codec":"h264","audio_codec":"aac",)"
                 R"("audio_channels":2,"audio_sample_rate":48000,"size_bytes":73400320,"peaks":[0.0,0.5,1e-6],)"
                 R"("beats_ms":[500,1000]})");
  EXPECT_EQ(json::read_from_bytes<ProjectMedia>(out).value(), full_media());
}

// The value form has the same content as the compact text but sorts by name, so audio_channels
// comes before audio_codec and id lands in the middle. The two outputs cannot be compared byte for
// byte.
TEST(ProjectMediaRecord, ValueFormListsMembersInNameOrder) {
  EXPECT_EQ(json::write_value(project_media_value(full_media())),
            R"({"audio_channels":2,"audio_codec":"aac","audio_sample_rate":48000,"beats_ms":[500,1000],)"
            R"("duration_ms":12500,"frame_rate":29.97,"height":1080,"id":"9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d",)"
            R"("kind":"video","name":"b-roll \"city\".mov","path":"C:\\media\\b-roll.mov","peaks":[0.0,0.5,1e-6],)"
            R"("proxy_path":"/m/proxy.mp4","size_bytes":73400320,"source_url":"https://example.com/b-roll",)"
            R"("thumbnail_columns":10,"thumbnail_rows":4,"thumbnails_path":"/m/sheet.jpg","video_codec":"h264",)"
            R"("width":1920})");
}

// JSON has no spelling for infinity or NaN. In a list the null takes the number's place, so the
// remaining peaks keep their index.
TEST(ProjectMediaRecord, NumbersThatAreNotFiniteAreWrittenAsNullInEveryForm) {
  ProjectMedia media = full_media();
  media.frame_rate = std::numeric_limits<double>::infinity();
  media.peaks = {0.25, std::nan(""), -std::numeric_limits<double>::infinity()};
  std::string out;
  serialize_project_media(media, out);
  EXPECT_NE(out.find(R"("frame_rate":null)"), std::string::npos);
  EXPECT_NE(out.find(R"("peaks":[0.25,null,null])"), std::string::npos);
  const json::Value value = project_media_value(media);
  EXPECT_TRUE(value["frame_rate"].is_null());
  EXPECT_EQ(json::write_value(value["peaks"]), "[0.25,null,null]");
}

// Optional members that were absent come out as null and absent lists as [], each in its declared
// position. The unknown kind2 is not mistaken for kind and is gone from the output.
TEST(ProjectMediaRecord, LeftOutMembersAreWrittenBackInPlace) {
  auto media = json::read_from_bytes<ProjectMedia>(minimal_text(R"(,"kind2":{"x":[1]})"));
  ASSERT_TRUE(media.ok()) << media.error();
  std::string out;
  serialize_project_media(*media, out);
  EXPECT_EQ(out, R"({"id":"9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d","kind":"audio","name":"beat.mp3",)"
                 R"("path":"/m/beat.mp3","source_url":null,"proxy_path":null,"thumbnails_path":null,)"
                 R"("thumbnail_columns":null,"thumbnail_rows":null,"duration_ms":null,"width":null,"height":null,)"
                 R"("frame_rate":null,)"
                 R"("video_codec":null,"audio_codec":null,"audio_channels":null,"audio_sample_rate":null,)"
                 R"("size_bytes":null,"peaks":[],"beats_ms":[]})");
}

// An array may end after the fourth element, path, since the later members have defaults; with
// three it is refused, and a 21st element is "trailing characters". When kind and path are both
// missing, kind is reported, as it is declared first. A repeated name is refused before its value
// is looked at, so a null there still gives the duplicate error. Lists refuse null, while
// source_url takes it as absent.
TEST(ProjectMediaRecord, ReadingRulesAndRefusals) {
  const std::string id = "\"" + std::string(media_id) + "\"";
  const struct {
    std::string json;
    const char* error;  // nullptr: reads
  } cases[] = {
      {minimal_text(R"(,"source_url":null)"), nullptr},
      {minimal_text(R"(,"frame_rate":30)"), nullptr},
      {"[" + id + R"(,"image","a.png","/m/a.png"])", nullptr},
      {"[" + id + R"(,"image","a.png"])", "invalid length 3, expected struct ProjectMedia with 20 elements"},
      {"[" + id + R"(,"i","a","/a",null,null,null,null,null,null,null,null,null,null,null,null,null,null,[],[],1])",
       "trailing characters"},
      {R"({"id":)" + id + R"(,"name":"a"})", "missing field `kind`"},
      {R"({"id":)" + id + R"(,"kind":"video","name":"a"})", "missing field `path`"},
      {minimal_text(R"(,"peaks":null)"), "invalid type: null, expected a sequence"},
      {minimal_text(R"(,"peaks":[0.5,null])"), "invalid type: null, expected f64"},
      {minimal_text(R"(,"beats_ms":[1.5])"), "invalid type: floating point `1.5`, expected u64"},
      {minimal_text(R"(,"beats_ms":[-1])"), "invalid value: integer `-1`, expected u64"},
      {minimal_text(R"(,"thumbnail_columns":4294967296)"), "invalid value: integer `4294967296`, expected u32"},
      {minimal_text(R"(,"thumbnail_columns":-1)"), "invalid value: integer `-1`, expected u32"},
      {minimal_text(R"(,"duration_ms":1.5)"), "invalid type: floating point `1.5`, expected u64"},
      {minimal_text(R"(,"name":null)"), "duplicate field `name`"},
      {R"({"id":)" + id + R"(,"kind":null})", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    auto media = json::read_from_bytes<ProjectMedia>(c.json);
    // Reading rows check success alone; the values kept are checked in the next test.
    if (!c.error) {
      EXPECT_TRUE(media.ok()) << c.json << ": " << media.error();
      continue;
    }
    ASSERT_FALSE(media.ok()) << c.json;
    EXPECT_EQ(message(media.error()), c.error) << c.json;
  }
}

// The kind is kept as free text, so a word such as "sticker" survives the round trip. A frame rate
// given as 30 is held as a double and written as 30.0.
TEST(ProjectMediaRecord, ReadValuesAreKeptAsGiven) {
  auto sticker = json::read_from_bytes<ProjectMedia>(
      R"({"id":"9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d","kind":"sticker","name":"s","path":"/s","frame_rate":30})");
  ASSERT_TRUE(sticker.ok()) << sticker.error();
  EXPECT_EQ(sticker->kind, "sticker");
  std::string out;
  serialize_project_media(*sticker, out);
  EXPECT_NE(out.find(R"("kind":"sticker")"), std::string::npos);
  EXPECT_NE(out.find(R"("frame_rate":30.0)"), std::string::npos);

  // The eighth element is thumbnail_columns; the three nulls before it fill source_url, proxy_path
  // and thumbnails_path. Everything after the eighth takes its default.
  auto short_array = json::read_from_bytes<ProjectMedia>(
      R"(["9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d","image","a.png","/m/a.png",null,null,null,4])");
  ASSERT_TRUE(short_array.ok());
  EXPECT_EQ(short_array->thumbnail_columns, 4u);
  EXPECT_FALSE(short_array->thumbnail_rows || short_array->frame_rate);
  EXPECT_TRUE(short_array->peaks.empty() && short_array->beats_ms.empty());
}

TEST(ProjectMediaRecord, ListsAreWrittenAsOneCompactArray) {
  std::string out;
  serialize_project_media_list({}, out);
  EXPECT_EQ(out, "[]");
  // Emptied so that the checks below see the second list alone.
  out.clear();
  const std::vector<ProjectMedia> two = {full_media(), *json::read_from_bytes<ProjectMedia>(minimal_text())};
  serialize_project_media_list(two, out);
  EXPECT_EQ(out.substr(0, 8), R"([{"id":")");
  EXPECT_NE(out.find(R"("beats_ms":[500,1000]},{"id":")"), std::string::npos);
  EXPECT_EQ(json::read_from_bytes<std::vector<ProjectMedia>>(out).value(), two);
}

}  // namespace
}  // namespace quesk::records
