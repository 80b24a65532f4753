/*
 * Checks that a whole project record survives reading and writing, in the pretty and the compact
 * layout, and which texts are refused. A full text proves byte identity, and a compact minimal one
 * shows the fallbacks for what is left out. The refusal cases come from the minimal text by
 * swapping, adding or removing one member with a small text editor, or are built by hand in the
 * array form. That editor works on characters rather than on parsed JSON, so the fixtures have to
 * keep to its limits.
 */
#include "records/project.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace quesk::records {
namespace {

// A project.json with every member present and nothing absent, down to the
// nested records, laid out as the pretty writer lays it out.
constexpr std::string_view full_project = R"({
  "id": "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b",
  "name": "Morning \"show\" – épisode 12",
  "source_path": "C:\\Videos\\show.mp4",
  "source_filename": "show.mp4",
  "source_url": "https://example.com/watch?v=abc",
  "source_site": "example",
  "source_chapters": [
    {
      "title": "Intro",
      "start_ms": 0,
      "end_ms": 65000
    },
    {
      "title": "Talk\tone",
      "start_ms": 65000,
      "end_ms": 1800000
    }
  ],
  "source_size_approx": 734003200,
  "source_removed_at_ms": 1717171717171,
  "poster_path": "/home/ana/.local/share/quesk/poster.jpg",
  "options": {
    "preset": "podcast",
    "layout": "split_screen",
    "caption_style": "spotlight",
    "pace": "fast",
    "brand_highlight": "#ffcc00",
    "brand_text": "#ffffff",
    "brand_outline": "#000000",
    "brand_uppercase": true,
    "brand_scale": 1.25,
    "brand_kit_id": 42,
    "brand_logo_path": "/brand/logo.png",
    "brand_logo_corner": "top_right",
    "brand_logo_scale": 0.2,
    "brand_logo_opacity": 0.85,
    "brand_music_path": "/brand/music.mp3",
    "brand_music_gain": -6.5,
    "brand_ducking": true,
    "brand_hook_card": false,
    "brand_hook_seconds": 2.0,
    "model": "large-v3",
    "language": "fr",
    "translate": [
      "en",
      "de"
    ],
    "aspect_ratios": [
      "9:16",
      "1:1"
    ],
    "prompt": "funny moments",
    "clip_length": "short",
    "subject_tracking": false,
    "captions": true,
    "transcribe": true,
    "clip_count": 3,
    "clip_ranges": [
      {
        "start_ms": 1000,
        "end_ms": 61000
      },
      {
        "start_ms": 120000,
        "end_ms": 150000
      }
    ],
    "combine_clip_ranges": true,
    "pin_first_speaker": true,
    "allowed_layouts": [
      "split_screen",
      "active_speaker"
    ],
    "describe_clips": false,
    "preview": true
  },
  "created_at_ms": 1717000000000,
  "job": {
    "engine_job_id": "0b7e4d0c-3a51-4c2e-9f4a-7d1c2b3a4e5f",
    "state": "completed",
    "working_directory": "/jobs/6f1c",
    "failure_reason": "retried once",
    "nothing_found": "nothing_scored",
    "started_at_ms": 1717000001000,
    "finished_at_ms": 1717000900000,
    "processing_ms": 899000,
    "source_duration_ms": 1800000,
    "source_frame_rate": 29.97,
    "credit_hold": {
      "credits": 12,
      "taken_at_ms": 1717000000500
    },
    "progress": 1.0,
    "fetch_started_at_ms": 1716999990000,
    "fetch_ms": 9000,
    "expected_run_ms": 950000,
    "model_fallbacks": [
      {
        "role": "speech",
        "stand_in": "pocketsphinx-en-us",
        "reason": "it is not a ggml model file"
      }
    ],
    "fewer_clips": {
      "asked": 5,
      "reason": "no_more_moments"
    }
  },
  "clips": [
    {
      "rank": 1,
      "start_ms": 61000,
      "end_ms": 95500,
      "removed_ms": 1200,
      "score": 8.25,
      "excerpt": "So this is where it starts",
      "layout": "active_speaker",
      "layout_fallback": {
        "asked": "split_screen",
        "reason": "frame_too_square"
      },
      "aspect_ratio": "9:16",
      "path": "/jobs/6f1c/clips/1-9x16.mp4",
      "subtitle_path": "/jobs/6f1c/clips/1-9x16.srt",
      "cover_path": "/jobs/6f1c/clips/1-9x16.jpg",
      "explanation": {
        "contributions": [
          {
            "score": 0.4,
            "signal": "laughter"
          },
          {
            "score": 1e-6,
            "signal": "motion"
          }
        ],
        "warnings": [
          "low light"
        ]
      },
      "spec_path": "/jobs/6f1c/clips/1.spec.json",
      "title": "Where it starts",
      "description": "The opening joke",
      "hashtags": [
        "#podcast",
        "#funny"
      ],
      "prompt_match": "a funny opening",
      "edited_at_ms": 1717000950000,
      "rendered_at_ms": 1717000960000,
      "verdict": "approved",
      "verdict_at_ms": 1717000970000,
      "played_ms": 22867
    },
    {
      "rank": 1,
      "start_ms": 61000,
      "end_ms": 95500,
      "removed_ms": 1200,
      "score": 8.25,
      "excerpt": "",
      "layout": "grid",
      "layout_fallback": [],
      "aspect_ratio": "1:1",
      "path": "",
      "subtitle_path": "",
      "cover_path": "/jobs/6f1c/clips/1-1x1.jpg",
      "explanation": {},
      "spec_path": "/jobs/6f1c/clips/1.spec.json",
      "title": "",
      "description": "",
      "hashtags": [],
      "prompt_match": "",
      "edited_at_ms": 0,
      "rendered_at_ms": 0,
      "verdict": "rejected",
      "verdict_at_ms": 0,
      "played_ms": null
    }
  ],
  "media": [
    {
      "id": "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d",
      "kind": "video",
      "name": "b-roll.mov",
      "path": "/media/b-roll.mov",
      "source_url": "https://example.com/b-roll",
      "proxy_path": "/media/b-roll.proxy.mp4",
      "thumbnails_path": "/media/b-roll.sheet.jpg",
      "thumbnail_columns": 10,
      "thumbnail_rows": 4,
      "duration_ms": 12500,
      "width": 1920,
      "height": 1080,
      "frame_rate": 23.976,
      "video_codec": "h264",
      "audio_codec": "aac",
      "audio_channels": 2,
      "audio_sample_rate": 48000,
      "size_bytes": 73400320,
      "peaks": [
        0.0,
        0.5,
        1e+20
      ],
      "beats_ms": [
        500,
        1000
      ]
    }
  ],
  "uploads_clips": true,
  "sync": {
    "state": "failed",
    "last_pushed_at_ms": 1717000990000,
    "last_error": "offline"
  }
})";

// The same text with the white space outside of strings taken out.
std::string without_layout(std::string_view pretty) {
  // Drops just spaces and line feeds, the white space the pretty layout uses; a tab or carriage
  // return outside a string would stay.
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < pretty.size(); ++i) {
    const char c = pretty[i];
    if (in_string) {
      out += c;
      // The escaped character is copied along with its backslash and never tested, so the \" in
      // the name does not end the string early. A backslash must therefore have a character after
      // it.
      if (c == '\\') out += pretty[++i];
      if (c == '"') in_string = false;
    } else if (c != ' ' && c != '\n') {
      out += c;
      // An opening quote switches to the copying branch, where spaces are kept.
      in_string = c == '"';
    }
  }
  return out;
}

// Keep this free of white space and ending in a brace: edited() searches for a key directly
// followed by its colon and adds new members in front of the last character. Members left out here
// have a fallback, and so do those left out of options, job and sync.
constexpr std::string_view minimal_project =
    R"({"id":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b","name":"Talk","source_path":"","source_filename":"talk.mp4",)"
    R"("options":{"preset":"podcast","caption_style":"spotlight","pace":"natural","clip_count":5,"preview":false},)"
    R"("created_at_ms":17,)"
    R"("job":{"engine_job_id":"0b7e4d0c-3a51-4c2e-9f4a-7d1c2b3a4e5f","state":"queued","working_directory":"/j",)"
    R"("processing_ms":0,"source_duration_ms":0},)"
    R"("clips":[],"sync":{"state":"local"}})";

std::string message(const std::string& error) { return error.substr(0, error.find(" at line")); }

// The text with `member` (a key and its value) put in place of the member
// named `key`, or added when there is none; an empty `member` takes it out.
std::string edited(std::string text, std::string_view key, std::string_view member) {
  // The first match in the text wins, whatever its depth, so "state" would hit the job's and not
  // the one in sync. The opening quote is part of the search, which keeps "id" from matching
  // inside engine_job_id.
  const std::string quoted = "\"" + std::string(key) + "\":";
  const auto at = text.find(quoted);
  // With an unused key the member is added as it stands, even if its own name differs. That is how
  // a second name gets into the record for the duplicate case.
  if (at == std::string::npos) return text.substr(0, text.size() - 1) + "," + std::string(member) + "}";
  // The member ends at the comma or brace that closes its value.
  std::size_t end = at + quoted.size();
  // Brackets opened by the value raise the depth. For "clips":[], it goes to 1, back to 0, and the
  // comma ends the member; for sync, the last one, the record's own brace takes it to -1 and ends
  // it. Strings are not told apart, so values must hold no brackets or commas in quotes.
  int depth = 0;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    if (depth < 0 || (depth == 0 && c == ',')) break;
  }
  if (member.empty()) {
    // One comma has to go with the member. A last member takes the comma before it, others the one
    // after, and the count is the same. Removing b from {"a":1,"b":2} has at = 7 and end = 12, so
    // 6 characters go from index 6, leaving {"a":1}. A last member needs another before it, or the
    // opening brace would be erased.
    const bool last = text[end] == '}';
    return last ? text.erase(at - 1, end - at + 1) : text.erase(at, end - at + 1);
  }
  // The comma or brace at end stays; the replacement brings its own key.
  return text.replace(at, end - at, member);
}

std::string minimal_with(std::string_view key, std::string_view member) {
  return edited(std::string(minimal_project), key, member);
}

// The fixture must match the writer exactly, down to numbers such as 2.0, 1e-6 and 1e+20, and a
// new member of the record has to be added to it in its declared place. Its second clip holds
// empty strings, zeros, empty lists and a null, which have to come back as they were.
TEST(ProjectRecord, FullRecordIsByteIdenticalAfterReadThenWrite) {
  auto project = read_project_record(full_project);
  ASSERT_TRUE(project.ok()) << project.error();
  auto pretty = write_project_record_pretty(*project);
  ASSERT_TRUE(pretty.ok()) << pretty.error();
  EXPECT_EQ(*pretty, full_project);

  const std::string compact_text = without_layout(full_project);
  auto from_compact = read_project_record(compact_text);
  ASSERT_TRUE(from_compact.ok()) << from_compact.error();
  EXPECT_EQ(*from_compact, *project);
  // Shows that the compact writer appends to the string and leaves earlier content alone.
  std::string out = "prefix";
  ASSERT_TRUE(serialize_project(*from_compact, out).ok());
  EXPECT_EQ(out, "prefix" + compact_text);
}

// Fallbacks are written at their declared positions, not at the end: null for optional members, []
// for lists and false for uploads_clips.
TEST(ProjectRecord, MinimalRecordIsWrittenBackWithItsFallbacksInPlace) {
  auto project = read_project_record(minimal_project);
  ASSERT_TRUE(project.ok()) << project.error();
  EXPECT_TRUE(project->source_chapters.empty() && project->media.empty());
  EXPECT_FALSE(project->uploads_clips || project->source_url);
  std::string out;
  ASSERT_TRUE(serialize_project(*project, out).ok());
  EXPECT_NE(out.find(R"("source_filename":"talk.mp4","source_url":null,"source_site":null,"source_chapters":[],)"
                     R"("source_size_approx":null,"source_removed_at_ms":null,"poster_path":null,"options":{)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(R"(,"clips":[],"media":[],"uploads_clips":false,)"
                     R"("sync":{"state":"local","last_pushed_at_ms":null,"last_error":null}})"),
            std::string::npos)
      << out;
}

TEST(ProjectRecord, PrettyLayoutOfASmallProject) {
  auto project = read_project_record(minimal_project);
  ASSERT_TRUE(project.ok()) << project.error();
  const std::string pretty = write_project_record_pretty(*project).value();
  // rfind with position 0 can match at the very start only, so this tests for a prefix.
  EXPECT_EQ(pretty.rfind("{\n  \"id\": \"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b\",\n  \"name\": \"Talk\",\n", 0), 0u);
  // The text ends at the brace, with no line break after it.
  EXPECT_EQ(pretty.substr(pretty.size() - 2), "\n}");
  EXPECT_NE(pretty.find("\n  \"source_chapters\": [],\n"), std::string::npos);
  EXPECT_NE(pretty.find("\n  \"clips\": [],\n  \"media\": [],\n  \"uploads_clips\": false,\n  \"sync\": {\n"),
            std::string::npos);
  // Four spaces, as this list sits one level down in options; the minimal text leaves it out.
  EXPECT_NE(pretty.find("\n    \"translate\": [],\n"), std::string::npos);
}

// Optional members accept null, but lists and uploads_clips do not, although they may be left out.
// With id and clips both removed, id is reported, being declared first. Faults inside options or a
// clip fail the whole project. White space may follow the record; anything else after it is
// refused.
TEST(ProjectRecord, ReadingRulesAndRefusals) {
  const std::string id = R"("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b")";
  const std::string options = R"({"preset":"p","caption_style":"c","pace":"n","clip_count":1,"preview":false})";
  const std::string job = R"({"engine_job_id":)" + id +
                          R"(,"state":"queued","working_directory":"/j",)"
                          R"("processing_ms":0,"source_duration_ms":0})";
  // These four elements come first in the array form, and the next six have fallbacks. Closed
  // right after them, reading runs out at options, the eleventh, so the error says length 10.
  const std::string head = "[" + id + R"(,"Talk","","talk.mp4")";
  // All 17 elements, left without a closing bracket so that a row can close the array or add an
  // 18th element first.
  const std::string all =
      head + R"(,null,null,[],null,null,null,)" + options + ",1," + job + R"(,[],[],false,{"state":"local"})";
  const struct {
    std::string json;
    const char* error;  // nullptr: reads
  } cases[] = {
      {minimal_with("source_url", R"("source_url":null)"), nullptr},
      {minimal_with("extra", R"("extra":{"nested":[{"deep":{}}],"n":1.5})"), nullptr},
      {std::string(minimal_project) + "\n  \r\n", nullptr},
      {all + "]", nullptr},
      {"[" + id + R"(,"Talk",""])", "invalid length 3, expected struct Project with 17 elements"},
      {head + "]", "invalid length 10, expected struct Project with 17 elements"},
      {all + ",1]", "trailing characters"},
      {edited(minimal_with("clips", ""), "id", ""), "missing field `id`"},
      {minimal_with("job", ""), "missing field `job`"},
      {minimal_with("media", R"("media":null)"), "invalid type: null, expected a sequence"},
      {minimal_with("source_chapters", R"("source_chapters":null)"), "invalid type: null, expected a sequence"},
      {minimal_with("uploads_clips", R"("uploads_clips":null)"), "invalid type: null, expected a boolean"},
      {minimal_with("extra", R"("name":"Talk")"), "duplicate field `name`"},
      {minimal_with("created_at_ms", R"("created_at_ms":-5)"), "invalid value: integer `-5`, expected u64"},
      {minimal_with("options", R"("options":{"preset":"p"})"), "missing field `caption_style`"},
      {minimal_with("clips", R"("clips":[{"rank":1}])"), "missing field `start_ms`"},
      {std::string(minimal_project) + " {}", "trailing characters"},
      {std::string(minimal_project) + "x", "trailing characters"},
      {"null", "invalid type: null, expected struct Project"},
  };
  for (const auto& c : cases) {
    auto project = read_project_record(c.json);
    if (!c.error) {
      EXPECT_TRUE(project.ok()) << c.json << ": " << project.error();
      continue;
    }
    ASSERT_FALSE(project.ok()) << c.json;
    EXPECT_EQ(message(project.error()), c.error) << c.json;
  }
}

// Unknown members are not held in the record, so reading and saving a project drops them for good.
TEST(ProjectRecord, UnknownMembersAreGoneAfterTheNextWrite) {
  auto plain = read_project_record(minimal_project);
  auto extra = read_project_record(minimal_with("extra", R"("extra":[1,{"a":null}])"));
  ASSERT_TRUE(plain.ok() && extra.ok());
  EXPECT_EQ(write_project_record_pretty(*extra).value(), write_project_record_pretty(*plain).value());
}

TEST(ProjectRecord, SourcePathThatIsNotUnicodeCannotBeWritten) {
  auto project = read_project_record(minimal_project);
  ASSERT_TRUE(project.ok());
  // The byte 0xfe occurs in no valid UTF-8 text. It is set on the record directly, and the hex
  // escape ends at the dot, which is not a hex digit.
  project->source_path = std::string("/videos/\xfe.mp4");
  auto pretty = write_project_record_pretty(*project);
  ASSERT_FALSE(pretty.ok());
  EXPECT_EQ(pretty.error(), "path contains invalid UTF-8 characters");
  // A failed write must leave the caller's string as it was, so the bracket has to be its sole
  // content afterwards, with no half-written record behind it.
  std::string out = "[";
  EXPECT_FALSE(serialize_project(*project, out).ok());
  EXPECT_EQ(out, "[");
}

}  // namespace
}  // namespace quesk::records
