#include "app/command_helpers.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include <gtest/gtest.h>

#include "repository/project_store.h"

namespace quesk::app {
namespace {

namespace fs = std::filesystem;

json::Value parse(std::string_view text) { return json::parse_value(text).value(); }

TEST(FileNames, SubtitlesAndMediaKindsByExtension) {
  const struct {
    const char* path;
    bool subtitle;
    const char* name;  // of a subtitle file that has one to show
    const char* extension;
    const char* kind;
  } cases[] = {
      {"/talks/Talk.SRT", true, "Talk.SRT", "srt", "video"},
      {"a.b.vtt", true, "a.b.vtt", "vtt", "video"},
      {"/out/Talk.VTT", true, "Talk.VTT", "vtt", "video"},
      {"/out/.hidden.srt", true, ".hidden.srt", "srt", "video"},
      {"/out/sub.srt/", true, "sub.srt", "srt", "video"},
      {"/out/.srt", false, nullptr, nullptr, "video"},
      {"srt", false, nullptr, nullptr, "video"},
      {"notes.txt", false, nullptr, nullptr, "video"},
      {"/out/..", false, nullptr, nullptr, "video"},
      {"/out/talk.", false, nullptr, nullptr, "video"},
      {"bad\xff.srt", true, nullptr, nullptr, "video"},
      {"odd.sr\xff", false, nullptr, nullptr, "video"},
      {"cover.JPEG", false, nullptr, nullptr, "image"},
      {"frame.webp", false, nullptr, nullptr, "image"},
      {"song.Flac", false, nullptr, nullptr, "audio"},
      {"voice.m4a", false, nullptr, nullptr, "audio"},
      {"clip.mkv", false, nullptr, nullptr, "video"},
      {"/media/recording", false, nullptr, nullptr, "video"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_subtitle_file(c.path), c.subtitle) << c.path;
    EXPECT_EQ(classify_media_file(c.path), c.kind) << c.path;
    const auto named = subtitle_file_name(c.path);
    ASSERT_EQ(named.has_value(), c.name != nullptr) << c.path;
    if (!named) continue;
    EXPECT_EQ(named->name, c.name);
    EXPECT_EQ(named->extension, c.extension);
  }
}

TEST(FileNames, BrandFilesAndTrimmedTitles) {
  const std::pair<std::string, std::string> brand_files[] = {
      {"..\\logo:2.png", "logo2.png"},
      {"  .hidden", ".hidden"},  // the full stops go before the spaces
      {"/:\\", "file"},
      {"", "file"},
      {"...", "file"},
      {" .", "file"},
      {" .. ", "file"},
      {"../../etc/passwd", "etcpasswd"},
      {"Intro music.mp3", "Intro music.mp3"},
  };
  for (const auto& [text, name] : brand_files) EXPECT_EQ(brand_kit_file_name(text), name) << text;

  const std::pair<std::string, std::string> titles[] = {
      {". My talk. ", "My talk"}, {"...", ""}, {"a.b", "a.b"}, {"\tTabs stay\t", "\tTabs stay\t"}, {"", ""},
  };
  for (const auto& [text, trimmed] : titles) EXPECT_EQ(trim_dots_and_spaces(text), trimmed) << text;
}

TEST(FileNames, OnlyAnExistingRegularFileHasACanonicalPath) {
  auto pattern = (fs::temp_directory_path() / "quesk-helpers-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = fs::canonical(pattern);
  fs::create_directories(root / "folder");
  std::ofstream(root / "folder" / "sound.mp3") << "sound";
  fs::create_symlink(root / "folder" / "sound.mp3", root / "link.mp3");
  fs::create_symlink(root / "gone.mp3", root / "dangling.mp3");

  const std::pair<fs::path, std::optional<fs::path>> cases[] = {
      {root / "folder" / ".." / "folder" / "sound.mp3", root / "folder" / "sound.mp3"},
      {root / "link.mp3", root / "folder" / "sound.mp3"},
      {root / "folder", std::nullopt},
      {root / "dangling.mp3", std::nullopt},
      {root / "missing.mp3", std::nullopt},
  };
  for (const auto& [path, canonical] : cases) EXPECT_EQ(canonicalize_path(path), canonical) << path;
  fs::remove_all(root);
}

TEST(DocumentValues, BeatsAndKeysAreReadLeniently) {
  const std::pair<const char*, std::vector<std::uint64_t>> beats[] = {
      {R"({"beats_ms": [0, 500, -1, 2.5, "x", 1000]})", {0, 500, 1000}},
      {R"({"beats_ms": {"0": 1}})", {}},
      {R"({"tempo": 120})", {}},
      {R"([0, 500])", {}},
  };
  for (const auto& [value, expected] : beats) EXPECT_EQ(read_beats_ms(parse(value)), expected) << value;
  EXPECT_EQ(read_beats_ms(json::Value{{"beats_ms", {1, 2}}}), (std::vector<std::uint64_t>{1, 2}));

  const std::vector<json::Value> entries = {parse(R"({"key":"a1"})"), parse(R"({"key":7})"), parse(R"("key")"),
                                            parse(R"({})"), parse(R"({"key":"b2","rank":1})")};
  EXPECT_EQ(collect_key_members(entries), (std::vector<std::string>{"a1", "", "", "", "b2"}));
}

TEST(RunQuote, TheBodyCarriesTheOptionsThatDecideThePrice) {
  records::JobOptions options;
  options.clip_count = 4;
  options.clip_length = "short";
  options.aspect_ratios = {"9:16", "1:1"};
  options.captions = false;
  options.translate = {"de"};
  options.combine_clip_ranges = true;
  EXPECT_EQ(json::write_value(quote_request_body(90'000, options)),
            R"({"aspect_ratios":["9:16","1:1"],"captions":false,"clip_count":4,"clip_length":"short",)"
            R"("clip_ranges":[],"combine_clip_ranges":false,"describe_clips":true,"source_duration_ms":90000,)"
            R"("subject_tracking":true,"transcribe":true,"translate":["de"]})");

  options.clip_ranges = {{1000, 5000}};
  const auto body = quote_request_body(90'000, options);
  EXPECT_EQ(json::write_value(body["clip_ranges"]), R"([{"end_ms":5000,"start_ms":1000}])");
  EXPECT_EQ(body["combine_clip_ranges"], true);
}

TEST(FetchedSound, IsNamedInItsProject) {
  auto pattern = (fs::temp_directory_path() / "quesk-helpers-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path library = pattern;

  records::Project project;
  project.id = core::Uuid::generate_v4();
  project.name = "Talk";
  project.options.preset = "podcast";
  project.options.caption_style = "spotlight";
  project.options.pace = "natural";
  project.job.engine_job_id = core::Uuid::generate_v4();
  records::ProjectMedia sound, other;
  sound.id = core::Uuid::generate_v4();
  sound.kind = other.kind = "audio";
  sound.name = "track.mp3";
  other.id = core::Uuid::generate_v4();
  other.name = "other.mp3";
  project.media = {other, sound};
  ASSERT_TRUE(repository::save_project_record(library, project).ok());

  const std::string name = "Morning light \u2014 Ann Example";
  auto named = update_project_for_sound(library, project.id, sound, name);
  ASSERT_TRUE(named.ok()) << named.error();
  EXPECT_EQ(named->name, name);
  const auto saved = repository::load_project(library, project.id);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->media[0].name, "other.mp3");
  EXPECT_EQ(saved->media[1].name, name);

  // A sound the project does not hold changes nothing; a missing project is an error.
  records::ProjectMedia stranger = sound;
  stranger.id = core::Uuid::generate_v4();
  ASSERT_TRUE(update_project_for_sound(library, project.id, stranger, "Other").ok());
  EXPECT_EQ(repository::load_project(library, project.id)->media, saved->media);
  const auto missing = core::Uuid::generate_v4();
  const auto refused = update_project_for_sound(library, missing, sound, "Other");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "no project with the id " + missing.to_string());
  fs::remove_all(library);
}

}  // namespace
}  // namespace quesk::app
