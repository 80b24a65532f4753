/*
 * Checks what is built from records and what is accepted from a caller: queue, project and account
 * text, tracking requests, folder name clashes and single members put into a JSON object. The text
 * writers work on a string that the caller owns, so some tests look at what was in it before. The
 * tracking readers start from a parsed json::Value, which is why their errors are compared whole,
 * with no position to cut off. The ids and small helpers at the top serve several tests and hold
 * no changing state.
 */
#include "records/payloads.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quesk::records {
namespace {

// Parsed during static initialization, before a test could report a failure, so both literals must
// be valid UUIDs.
const core::Uuid first_id = *core::Uuid::parse("11111111-2222-4333-8444-555555555555");
const core::Uuid second_id = *core::Uuid::parse("66666666-7777-4888-9999-aaaaaaaaaaaa");

// Takes value() without testing the result, so the text must be well-formed JSON even where the
// record reader is meant to refuse it.
json::Value parsed(std::string_view text) { return json::parse_value(text).value(); }

TEST(QueueStatusPayload, CompactForm) {
  // Both members are written even when empty, as null and [], and the waiting ids keep their
  // order. Ids may wait while nothing runs.
  const struct {
    QueueStatus status;
    const char* text;
  } cases[] = {
      {{}, R"({"running":null,"waiting":[]})"},
      {{std::nullopt, {first_id, second_id}},
       R"({"running":null,"waiting":["11111111-2222-4333-8444-555555555555","66666666-7777-4888-9999-aaaaaaaaaaaa"]})"},
      {{second_id, {}}, R"({"running":"66666666-7777-4888-9999-aaaaaaaaaaaa","waiting":[]})"},
  };
  for (const auto& c : cases) {
    std::string out;
    serialize_queue_status(c.status, out);
    EXPECT_EQ(out, c.text);
  }
}

Clip clip_with_cover(std::optional<std::filesystem::path> cover, std::optional<ClipVerdict> verdict = std::nullopt) {
  Clip clip;
  clip.cover_path = std::move(cover);
  clip.verdict = verdict;
  return clip;
}

TEST(ProjectRowPayload, CoverIsThePosterElseTheFirstClipCover) {
  using Covers = std::vector<std::optional<std::filesystem::path>>;
  // A poster wins over clip covers, and otherwise the first usable cover in clip order is taken.
  // An empty path counts as no path in both places: poster "" with covers "" and "/c/2.jpg" gives
  // "/c/2.jpg". If nothing is usable the result is nullopt, not an empty path.
  const struct {
    std::optional<std::filesystem::path> poster;
    Covers covers;
    std::optional<std::filesystem::path> expected;
  } cases[] = {
      {"/p/poster.jpg", {"/c/1.jpg"}, "/p/poster.jpg"},
      {std::nullopt, {std::nullopt, "/c/2.jpg", "/c/3.jpg"}, "/c/2.jpg"},
      {"", {"", "/c/2.jpg"}, "/c/2.jpg"},
      {std::nullopt, {}, std::nullopt},
      {"", {std::nullopt, ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    Project project;
    project.poster_path = c.poster;
    for (const auto& cover : c.covers) project.clips.push_back(clip_with_cover(cover));
    EXPECT_EQ(project_row(project).cover_path, c.expected) << (c.poster ? c.poster->string() : "no poster");
  }
}

TEST(ProjectRowPayload, RowsCopyTheProjectAndCountEveryClip) {
  Project project;
  project.id = first_id;
  project.name = "Talk";
  project.created_at_ms = 17;
  project.options.preset = "podcast";
  project.source_url = "https://example.com/v";
  // The rejected clip still counts, which makes clips_count 2. It has no cover, so the row takes
  // its cover from the second clip.
  project.clips = {clip_with_cover(std::nullopt, ClipVerdict::rejected), clip_with_cover("/c/2.jpg")};
  project.job.processing_ms = 5;

  const ProjectRow row = project_row(project);
  EXPECT_EQ(row.clips_count, 2u);
  EXPECT_EQ(project_row(Project{}).clips_count, 0u);
  EXPECT_EQ(row.job, project.job);

  std::string out;
  ASSERT_TRUE(serialize_project_rows({row}, out).ok());
  EXPECT_EQ(out, R"([{"id":"11111111-2222-4333-8444-555555555555","name":"Talk","created_at_ms":17,)"
                 R"("preset":"podcast","source_site":null,"source_url":"https://example.com/v","clips_count":2,)"
                 R"("cover_path":"/c/2.jpg","job":{"engine_job_id":"00000000-0000-0000-0000-000000000000",)"
                 R"("state":"queued","working_directory":"","failure_reason":null,"nothing_found":null,)"
                 R"("started_at_ms":null,"finished_at_ms":null,"processing_ms":5,"source_duration_ms":0,)"
                 R"("source_frame_rate":null,"credit_hold":null,"progress":null,"fetch_started_at_ms":null,)"
                 R"("fetch_ms":null,"expected_run_ms":null,"model_fallbacks":[],"fewer_clips":null}}])");

  // The text already in `out` shows that the serializer appends and doesn't clear the string.
  out = "x";
  ASSERT_TRUE(serialize_project_rows({}, out).ok());
  EXPECT_EQ(out, "x[]");
  ProjectRow bad = row;
  // The byte 0xff can't occur in UTF-8. The good row stands first in the list, so the unchanged
  // "x[]" below shows that a failure leaves no part of the list in the caller's string.
  bad.cover_path = std::string("/c/\xff.jpg");
  auto written = serialize_project_rows({row, bad}, out);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(out, "x[]");
}

TEST(AccountPayload, AccountMemberIsNullOrNameThenEmail) {
  const struct {
    std::optional<Account> account;
    const char* text;
  } cases[] = {
      {std::nullopt, R"({"host":"h","account":null})"},
      {Account{"Ana", "ana@example.com"}, R"({"host":"h","account":{"name":"Ana","email":"ana@example.com"}})"},
  };
  for (const auto& c : cases) {
    std::string out;
    json::Writer writer(out, json::Style::compact);
    writer.begin_object();
    writer.key("host");
    writer.string("h");
    // This puts both the key and its value, so the caller must have an object open. The host
    // member before it shows that the comma between the two is written as well.
    field_account(writer, c.account);
    writer.end_object();
    EXPECT_EQ(out, c.text);
  }
}

TEST(TrackingAsk, ReadsBothFormsWithCorrectedFalseWhenLeftOut) {
  // The first anchor is an array of five, so its corrected flag falls back to false; the second is
  // an object that sets it. Targets come before the range in the text, yet names decide where they
  // go. The range 10 to 0 is read as it stands.
  auto ask = json::read_from_value<TrackingAsk>(parsed(
      R"({"targets":[{"anchors":[[1200,1,0.5,0.25,0.5],)"
      R"({"source_ms":3,"x":0,"y":0,"width":1,"height":1,"corrected":true}],"kind":"person"}],"range":[10,0]})"));
  ASSERT_TRUE(ask.ok()) << ask.error();
  const TrackingAsk expected{{10, 0}, {{"person", {{1200, 1.0, 0.5, 0.25, 0.5, false}, {3, 0, 0, 1, 1, true}}}}};
  EXPECT_EQ(*ask, expected);
}

// Turns success into "", so one table column can hold the expected message for readers with
// different result types.
template <class T>
std::string error_of(const Result<T>& read) {
  return read.ok() ? "" : read.error();
}

TEST(TrackingAsk, RefusesWhatItDoesNotKnow) {
  using Reader = std::string (*)(const json::Value&);
  // Lambdas without captures convert to plain function pointers, which lets a table row name its
  // own reader.
  const Reader anchors = [](const json::Value& v) { return error_of(read_asked_anchors(v)); };
  const Reader targets = [](const json::Value& v) { return error_of(read_asked_targets(v)); };
  const Reader ask = [](const json::Value& v) { return error_of(json::read_from_value<TrackingAsk>(v)); };
  const std::string box = R"("source_ms":1200,"x":0.1,"y":0.2,"width":0.3,"height":0.4)";
  // Unlike job records, these refuse unknown names, in the request, its range, its targets and
  // their anchors. An anchor array may have five or six elements; four and seven fail with
  // different messages. Leaving corrected out is fine but null isn't, and 1200.0 is no integer
  // although it is whole. Empty lists are accepted.
  const struct {
    Reader read;
    std::string json;
    const char* error;  // "" when it reads
  } cases[] = {
      {anchors, "[{" + box + "}]", ""},
      {anchors, "[[1200,0.1,0.2,0.3,0.4,true]]", ""},
      {anchors, "[]", ""},
      {anchors, "[{" + box + R"(,"corrected":null}])", "invalid type: null, expected a boolean"},
      {anchors, "[{" + box + R"(,"label":"me"}])",
       "unknown field `label`, expected one of `source_ms`, `x`, `y`, `width`, `height`, `corrected`"},
      {anchors, "[[1200,0.1,0.2,0.3]]", "invalid length 4, expected struct AskedAnchor with 6 elements"},
      {anchors, "[[1200,0.1,0.2,0.3,0.4,true,1]]", "invalid length 7, expected fewer elements in array"},
      {anchors, R"([{"source_ms":1200.0,"x":0,"y":0,"width":1,"height":1}])",
       "invalid type: floating point `1200.0`, expected u64"},
      {anchors, R"([{"source_ms":-1,"x":0,"y":0,"width":1,"height":1}])", "invalid value: integer `-1`, expected u64"},
      {anchors, R"([{"source_ms":1,"x":"0","y":0,"width":1,"height":1}])", "invalid type: string \"0\", expected f64"},
      {anchors, R"([{"source_ms":1,"x":0,"y":0,"width":1}])", "missing field `height`"},
      {anchors, "[{" + box + R"(,"source_ms":1}])", ""},  // a JSON value keeps the last of a repeated name
      {anchors, "{" + box + "}", "invalid type: map, expected a sequence"},
      {anchors, "[5]", "invalid type: integer `5`, expected struct AskedAnchor"},
      {targets, R"([{"kind":"ball","anchors":[]}])", ""},
      {targets, R"([{"kind":"ball"}])", "missing field `anchors`"},
      {targets, R"([{"kind":"ball","anchors":[],"id":1}])", "unknown field `id`, expected `kind` or `anchors`"},
      {targets, R"([["person"]])", "invalid length 1, expected struct AskedTarget with 2 elements"},
      {targets, R"([{"kind":5,"anchors":[]}])", "invalid type: integer `5`, expected a string"},
      {targets, R"([{"kind":"x","anchors":[{"source_ms":1}]}])", "missing field `x`"},
      {targets, "null", "invalid type: null, expected a sequence"},
      {ask, R"({"range":{"start_ms":5,"end_ms":1},"targets":[]})", ""},
      {ask, R"({"range":[0,10],"targets":[],"clip":1})", "unknown field `clip`, expected `range` or `targets`"},
      {ask, R"({"range":{"start":0,"end_ms":1},"targets":[]})",
       "unknown field `start`, expected `start_ms` or `end_ms`"},
      {ask, R"([[0,1]])", "invalid length 1, expected struct TrackingAsk with 2 elements"},
      {ask, R"("ask")", "invalid type: string \"ask\", expected struct TrackingAsk"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(parsed(c.json)), c.error) << c.json;
}

TEST(MediaFolderNames, ClashesAreFoundAfterUnicodeLowercasing) {
  // The third folder has no name, and the last has numbers for both id and name. Both names are
  // compared as the empty string.
  const std::vector<json::Value> folders = {
      parsed(R"({"id":"a","name":"CLIPS"})"),
      parsed(R"({"id":"b","name":"ΟΔΟΣ ΣΟΦΟΣ'Σ"})"),
      parsed(R"({"id":"c"})"),
      parsed(R"({"id":"d","name":"ПРИВЕТ ЁЛКА Ґ"})"),
      parsed(R"({"id":"e","name":"ŁÓDŹ İSTANBUL ŸŒ"})"),
      parsed(R"({"id":"f","name":"Ça ÉTÉ ÞÆ"})"),
      parsed(R"({"id":"g","name":"STRASSE ＦＵＬＬ ԱՐԱՄ ǄEMAL"})"),
      parsed(R"({"id":7,"name":5})"),
  };
  // Names are lowercased, not case-folded, so STRASSE matches "strasse" but not "straße". İ
  // becomes i plus U+0307, so a plain i doesn't match it. Σ becomes ς at the end of a word, but
  // stays σ before an apostrophe with a letter after it. Spaces aren't trimmed. A folder with the
  // id being renamed is passed over, yet "c" still clashes on "" with the last folder.
  const struct {
    const char* id;
    const char* wanted;
    bool taken;
  } cases[] = {
      {"a", "clips", false},  // the folder itself, renamed in other letters
      {"z", "Clips", true},
      {"A", "clips", true},  // ids compare exactly
      {"z", "clips ", false},
      {"z", "οδος σοφοσ'ς", true},  // a word-final sigma, an apostrophe not ending the word
      {"z", "οδοσ σοφοσ'ς", false},
      {"z", "οδος σοφος'ς", false},
      {"z", "привет ёлка ґ", true},
      {"z", "łódź i\u0307stanbul ÿœ", true},
      {"z", "łódź istanbul ÿœ", false},
      {"z", "ça été þæ", true},
      {"z", "straße ｆｕｌｌ արամ ǆemal", false},
      {"z", "strasse ｆｕｌｌ արամ ǆemal", true},
      {"z", "", true},  // the folder without a name, and the one whose name is not text
      {"c", "", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(media_folder_name_taken(folders, c.id, c.wanted), c.taken) << c.id << " " << c.wanted;
  EXPECT_FALSE(media_folder_name_taken(std::vector<json::Value>{}, "a", ""));
  // With the last folder gone, the folder's own missing name is no clash.
  EXPECT_FALSE(media_folder_name_taken(std::vector<json::Value>{folders[2]}, "c", ""));
}

TEST(MemberBuilders, EachPutsOneMemberAndTheObjectListsThemByName) {
  json::Value object = json::Value::object();
  value_map_field_string(object, "profile", "balanced");
  // An empty optional still puts a member, with null as its value.
  value_map_field_opt_string(object, "previous", std::nullopt);
  value_map_field_opt_u32(object, "width", 1920u);
  value_map_field_opt_u64(object, "size_bytes", std::nullopt);
  value_map_field_u64(object, "duration_ms", 5);
  value_map_field_frame_rate(object, std::nan(""));
  // JSON has no infinity, so that peak is written as null. Its place in the array is kept and the
  // later positions don't shift.
  const std::vector<double> peaks = {0.5, INFINITY};
  value_map_field_peaks(object, peaks);
  const std::vector<std::uint64_t> beats = {10, 20};
  value_map_field_beats(object, beats);
  value_map_field_custom_threads(object, 4);
  ASSERT_TRUE(value_map_field_path(object, "workspace", "/home/zoë/work").ok());
  // A name is held once: "fast" takes the place of "balanced" and the other members stay.
  value_map_field_string(object, "profile", "fast");  // replaces
  EXPECT_EQ(json::write_value(object),
            R"({"beats_ms":[10,20],"custom_threads":4,"duration_ms":5,"frame_rate":null,"peaks":[0.5,null],)"
            R"("previous":null,"profile":"fast","size_bytes":null,"width":1920,"workspace":"/home/zoë/work"})");

  value_map_field_frame_rate(object, 25.0);
  EXPECT_EQ(object["frame_rate"], json::Value(25.0));
  // The byte 0xc0 is not valid in UTF-8. The path is refused and the workspace member keeps the
  // value from the earlier call, so a failed call doesn't clear it.
  auto bad = value_map_field_path(object, "workspace", std::string("/\xc0"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(object["workspace"], json::Value("/home/zoë/work"));
}

}  // namespace
}  // namespace quesk::records
