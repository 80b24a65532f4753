// Media files and links brought into projects and the library, prepared by the
// real engine on generated media; links answered by a stand-in downloader.

#include "source/intake.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

#include "fake_downloader.h"
#include "job_fixture.h"
#include "core/paths.h"
#include "engine_support.h"
#include "jobs/project_commands.h"
#include "repository/project_store.h"

namespace quesk::source {
namespace {

namespace fs = std::filesystem;
using jobs::test::JobsTest;

// Takes local files, links and raw engine answers through intake and checks the records that come
// out. The first tests need no project: they pin how a path gives a kind, when a path is
// canonical, and how an answer's members are read or dropped. The Intake fixture then adds a
// project and a fake downloader, so that imports run through the gate, the engine and the project
// store in turn. After refusals the tests look at the stored media and the gate's active work,
// since a failed import must leave neither an item nor a hold behind.
json::Value parse(std::string_view text) { return json::parse_value(text).value(); }

TEST(MediaKinds, TheExtensionDecides) {
  // Only the text of the path counts, as none of these files exist. Case is ignored, and whatever
  // is not a known picture or sound ending falls to video: no ending, a leading dot only, a
  // trailing dot, a folder-like path, subtitles, even a byte that is not valid UTF-8.
  const std::pair<const char*, const char*> cases[] = {
      {"Photo.JPEG", "image"},  {"frame.webp", "image"},    {"loop.gif", "image"},  {"song.ogg", "audio"},
      {"song.Flac", "audio"},   {"voice.m4a", "audio"},     {"notes.txt", "video"}, {"recording", "video"},
      {"/music/.mp3", "video"}, {"/out/talk.", "video"},    {"clip.mkv", "video"},  {"odd.mp\xff", "video"},
      {"cover.JPEG", "image"},  {"/out/sub.srt/", "video"}, {"/out/..", "video"},   {"/talks/Talk.SRT", "video"},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(classify_media_file(path), kind) << path;
}

TEST(CanonicalPaths, OnlyAnExistingRegularFileHasACanonicalPath) {
  auto pattern = (fs::temp_directory_path() / "quesk-helpers-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  // The temporary directory may itself be reached through a link, so the root is resolved first;
  // otherwise the expected paths below could differ from the canonical ones.
  const fs::path root = fs::canonical(pattern);
  fs::create_directories(root / "folder");
  std::ofstream(root / "folder" / "sound.mp3") << "sound";
  fs::create_symlink(root / "folder" / "sound.mp3", root / "link.mp3");
  // This target is never created, so the link exists but leads nowhere.
  fs::create_symlink(root / "gone.mp3", root / "dangling.mp3");

  // Dots and links are resolved to the real file. A folder exists but is not a regular file, so
  // like a dangling link or a missing path it gives nothing.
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

TEST(PreparedAnswers, MembersOfTheWrongFormAreLeftOut) {
  const auto id = core::Uuid::generate_v4();
  // One wrong member does not spoil the rest. A number is no path, 4.0 is not taken as a whole
  // number, -1 is negative, and 4294967296 is one more than 32 bits hold while 4294967295 just
  // fits. Lists are filtered item by item: peaks keep 0.5 and 2, beats keep 100 and 200.
  auto media = media_from_prepared(id, "/clips/talk.mp4", "https://videos.example/v", parse(R"({
      "proxy":"/m/proxy.mp4","thumbnails":7,"thumbnail_columns":4.0,"thumbnail_rows":4,"width":-1,
      "height":4294967296,"audio_channels":4294967295,"frame_rate":30,"video_codec":"h264",
      "peaks":[0.5,"x",2],"beats_ms":[100,-5,1.5,200],"size_bytes":18446744073709551615})"));
  EXPECT_EQ(media.id, id);
  // Kind and name come from the path, since the answer above gives neither.
  EXPECT_EQ(media.kind, "video");
  EXPECT_EQ(media.name, "talk.mp4");
  EXPECT_EQ(media.path, "/clips/talk.mp4");
  EXPECT_EQ(media.source_url, "https://videos.example/v");
  EXPECT_EQ(media.proxy_path, "/m/proxy.mp4");
  EXPECT_EQ(media.thumbnails_path, std::nullopt);
  EXPECT_EQ(media.thumbnail_columns, std::nullopt);
  EXPECT_EQ(media.thumbnail_rows, 4u);
  EXPECT_EQ(media.width, std::nullopt);
  EXPECT_EQ(media.height, std::nullopt);
  EXPECT_EQ(media.audio_channels, 4294967295u);
  // A frame rate may be fractional, so the whole number 30 is accepted and widened, unlike the
  // reverse case of 4.0 for a count.
  EXPECT_EQ(media.frame_rate, 30.0);
  EXPECT_EQ(media.size_bytes, UINT64_MAX);
  EXPECT_EQ(media.peaks, (std::vector<double>{0.5, 2.0}));
  EXPECT_EQ(media.beats_ms, (std::vector<std::uint64_t>{100, 200}));

  // A number in quotes is not converted, and an object where a list belongs gives an empty list.
  media = media_from_prepared(id, "/clips/talk.mp4", std::nullopt, parse(R"({"frame_rate":"30","peaks":{}})"));
  EXPECT_EQ(media.frame_rate, std::nullopt);
  EXPECT_TRUE(media.peaks.empty());
  // Even an answer that is no object gives a record; it just has nothing beyond what the path
  // tells.
  EXPECT_EQ(media_from_prepared(id, "/a.wav", std::nullopt, parse("[1]")).kind, "audio");
}

TEST(PreparedAnswers, BeatsAreTheWholeNonNegativeNumbers) {
  // Zero is a valid beat. A wrong container, a missing member or a bare list gives no beats rather
  // than an error.
  const std::pair<const char*, std::vector<std::uint64_t>> beats[] = {
      {R"({"beats_ms": [0, 500, -1, 2.5, "x", 1000]})", {0, 500, 1000}},
      {R"({"beats_ms": {"0": 1}})", {}},
      {R"({"tempo": 120})", {}},
      {R"([0, 500])", {}},
  };
  for (const auto& [value, expected] : beats) EXPECT_EQ(read_beats_ms(parse(value)), expected) << value;
  // Numbers put in from C++ ints must be read like parsed ones, whatever integer form the value
  // stores them in.
  EXPECT_EQ(read_beats_ms(json::Value{{"beats_ms", {1, 2}}}), (std::vector<std::uint64_t>{1, 2}));
}

class Intake : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    // The fake stands in for the download program and hands out the talk clip, so link imports
    // need no network.
    fake = testing::FakeDownloader::install(root / "bin", engine_test::media().talk);
    // The context must point at the fake before a test imports a link, or the configured program
    // would be run.
    context->paths.downloader.tool = download::shipped_tool_paths(fake.program, root / "local");
    auto made = jobs::create_project(*context, "", engine_test::media().talk.string(), quick_options(1));
    ASSERT_TRUE(made.ok()) << made.error();
    project = *made;
    ASSERT_EQ(queue.pop_next_queued(), project.id);  // the worker never runs here
  }

  // Prepared files and downloads for this project both land below this folder, each in a subfolder
  // of its own.
  fs::path media_folder() const { return context->paths.engine.tools.media_dir / project.id.to_string(); }

  testing::FakeDownloader fake;
  records::Project project;
};

TEST_F(Intake, FilesOfEveryKindArePreparedAndWhatIsNoMediaIsRefused) {
  const auto& media = engine_test::media();
  const fs::path broken = root / "broken.mp4";
  // The name says video, so the file passes the check by extension and is refused only when the
  // engine tries to read it.
  std::ofstream(broken) << "no video in here";
  const fs::path link = root / "voice-link.m4a";
  // The link's ending differs from the target's name, which shows below that kind and path follow
  // the link as given.
  fs::create_symlink(media.tone, link);

  auto video = import_media_file(*context, project.id, media.talk.string());
  ASSERT_TRUE(video.ok()) << video.error();
  EXPECT_EQ(video->kind, "video");
  ASSERT_TRUE(video->proxy_path && video->thumbnails_path);
  EXPECT_TRUE(fs::is_regular_file(*video->proxy_path));
  EXPECT_TRUE(fs::is_regular_file(*video->thumbnails_path));
  // Each item has its own folder named by its id, so two imports of one file cannot overwrite each
  // other's prepared files.
  EXPECT_TRUE(core::lies_inside(*video->proxy_path, media_folder() / video->id.to_string() / "prepared"));
  EXPECT_EQ(video->width, 640u);
  // value_or(0) makes a missing duration fail here instead of being read from an empty optional.
  EXPECT_GT(video->duration_ms.value_or(0), 11000u);
  EXPECT_FALSE(video->peaks.empty());

  auto picture = import_media_file(*context, project.id, media.still.string());
  ASSERT_TRUE(picture.ok()) << picture.error();
  EXPECT_EQ(picture->kind, "image");
  EXPECT_TRUE(picture->thumbnails_path && fs::is_regular_file(*picture->thumbnails_path));
  // A still picture can be shown as it is, so it gets a thumbnail sheet but no proxy.
  EXPECT_EQ(picture->proxy_path, std::nullopt);

  auto sound = import_media_file(*context, project.id, link.string());
  ASSERT_TRUE(sound.ok()) << sound.error();
  EXPECT_EQ(sound->kind, "audio");
  // The path is kept as the user gave it and is not resolved to the tone file.
  EXPECT_EQ(sound->path, link.string());
  EXPECT_FALSE(sound->peaks.empty());
  EXPECT_TRUE(sound->audio_codec.has_value());

  // As the library import refuses it.
  auto unreadable = import_media_file(*context, project.id, broken.string());
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error(), engine::not_a_video_text);

  const auto stored = load(project.id).media;
  // Four imports were tried and three are stored, in the order they ran; the broken file left no
  // item.
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0], *video);
  // The count is back at zero after the failure as well; a hold left over would keep updates from
  // starting.
  EXPECT_EQ(context->gate->active_work(), 0u);

  // Only the files still there are opened to the page; every item is listed.
  fs::remove(link);
  std::vector<fs::path> granted;
  auto listed = list_project_media(*context, project.id, [&](const fs::path& file) {
    granted.push_back(file);
    return Status{};
  });
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(listed->size(), 3u);
  // The stored order is kept, and the sound is passed over without failing the listing.
  EXPECT_EQ(granted, (std::vector<fs::path>{media.talk, media.still}));
}

TEST_F(Intake, WhatIsNoFileOrNoProjectIsRefused) {
  // A folder and a device exist but are not regular files. The last path holds a NUL after the
  // talk file's name: a C call would stop there and open the talk, so the whole string has to be
  // refused. The NUL is added as a one-character string because a literal would end at it.
  const std::pair<std::string, std::string> cases[] = {
      {root.string(), engine::unfit_file_sentence(core::UnfitFile::not_a_file)},
      {"/dev/null", engine::unfit_file_sentence(core::UnfitFile::not_a_file)},
      {(root / "missing.mp4").string(), not_on_this_machine_text},
      {engine_test::media().talk.string() + std::string(1, '\0') + "/../notes.txt",
       engine::unfit_file_sentence(core::UnfitFile::nul_in_path)},
  };
  for (const auto& [path, sentence] : cases) {
    auto imported = import_media_file(*context, project.id, path);
    ASSERT_FALSE(imported.ok()) << path;
    EXPECT_EQ(imported.error(), sentence);
  }
  EXPECT_TRUE(load(project.id).media.empty());
  EXPECT_EQ(context->gate->active_work(), 0u);

  // The picture itself is fine, so the import gets through preparation before the unknown id stops
  // it, which is why a media folder exists for it.
  const auto nobody = core::Uuid::generate_v4();
  auto imported = import_media_file(*context, nobody, engine_test::media().still.string());
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error(), "no project with the id " + nobody.to_string());
  EXPECT_TRUE(fs::is_directory(context->paths.engine.tools.media_dir / nobody.to_string()));  // prepared files stay

  // The returned guard lives to the end of the test, and while it does every new import is turned
  // away.
  auto updating = context->gate->refuse_update_while_busy();
  ASSERT_TRUE(updating.ok());
  imported = import_media_file(*context, project.id, engine_test::media().still.string());
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error(), "An update is being installed. Try again after it finishes.");
}

TEST_F(Intake, ALinkIsDownloadedNamedAfterItsTitleAndPrepared) {
  auto imported = import_media_url(*context, project.id, "https://videos.example/watch?v=7");
  ASSERT_TRUE(imported.ok()) << imported.error();
  // The title becomes a file name with the video's ending, and the item is named after that file.
  EXPECT_EQ(imported->name, "A talk part 1 2.mp4");
  EXPECT_EQ(imported->source_url, "https://videos.example/watch?v=7");
  // The download sits one folder below the project's media folder, so files from different links
  // do not meet.
  EXPECT_EQ(fs::path(imported->path).parent_path().parent_path(), media_folder());
  EXPECT_TRUE(imported->proxy_path.has_value());
  EXPECT_EQ(load(project.id).media.size(), 1u);

  // The fake answers by address, so each link below reaches a different refusal; the last is no
  // web address.
  auto refused = import_media_url(*context, project.id, "https://videos.example/playlist");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "that link is a playlist, a channel or a page of several videos. Link to a single video.");
  refused = import_media_url(*context, project.id, "https://videos.example/nofile");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), no_file_left_text);
  refused = import_media_url(*context, project.id, "https://videos.example/signin");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("The site will not serve a video")) << refused.error();
  refused = import_media_url(*context, project.id, "javascript:alert(1)");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "That is not a link. Paste the address of a video.");

  // Two download folders: the good one and the one left without a file.
  std::size_t folders = 0;
  for (const auto& entry : fs::directory_iterator(media_folder()))
    folders += fs::exists(entry.path() / "poster.jpg") || fs::exists(entry.path() / "source.mp4.part");
  EXPECT_EQ(folders, 2u);
  EXPECT_EQ(load(project.id).media.size(), 1u);
}

TEST_F(Intake, LibraryImportsKeepTheFileWhereItLiesOnceTheEngineCanReadIt) {
  // These files cover the ways an entry can differ: a capital ending, a picture under a .gif name,
  // an older container, a clip without sound and a sound without picture.
  const auto& media = engine_test::media();
  const fs::path capital = root / "Frame.PNG";
  fs::copy_file(media.still, capital);
  const fs::path gif = root / "loop.gif";
  fs::copy_file(media.still, gif);

  const fs::path avi = root / "old camera.avi";
  // The engine can read this AVI with MPEG-4 video and MP3 sound, so an old format alone is no
  // reason to refuse a file.
  engine_test::ffmpeg({"-i", media.short_clip.string(), "-c:v", "mpeg4", "-c:a", "mp3", avi.string()});

  auto picture = offline_import_library(*context, capital.string());
  ASSERT_TRUE(picture.ok()) << picture.error();
  std::vector<std::string> names;
  for (const auto& [name, value] : picture->items()) names.push_back(name);
  // The full key list is pinned, including its mix of camel case and underscores, because readers
  // of an entry look members up by exactly these names. No proxy_path is among them.
  EXPECT_EQ(names, (std::vector<std::string>{"added_at_ms", "durationMs", "favorited", "frame_rate", "height", "id",
                                             "kind", "local_path", "name", "sizeBytes", "state",
                                             "thumbnail_columns", "thumbnail_rows", "thumbnails_path", "width"}));
  EXPECT_EQ((*picture)["kind"], "image");
  EXPECT_EQ((*picture)["local_path"], capital.string());
  EXPECT_EQ((*picture)["state"], "ready");
  // The bytes are those of the still, but the library calls a .gif a video, while the plain
  // extension check above calls it an image.
  EXPECT_EQ((*offline_import_library(*context, gif.string()))["kind"], "video");
  auto silent = offline_import_library(*context, media.silent.string());
  ASSERT_TRUE(silent.ok()) << silent.error();  // no sound is no reason to refuse it
  EXPECT_GT((*silent)["durationMs"].get<std::uint64_t>(), 0u);
  auto tone = offline_import_library(*context, media.tone.string());
  ASSERT_TRUE(tone.ok()) << tone.error();
  auto old_camera = offline_import_library(*context, avi.string());
  ASSERT_TRUE(old_camera.ok()) << old_camera.error();

  // Pictures and videos get a thumbnail sheet, each in the entry's own folder; nothing slower is made at import.
  const struct {
    const json::Value& entry;
    bool sheet;
  } prepared[] = {{*picture, true}, {*silent, true}, {*old_camera, true}, {*tone, false}};
  for (const auto& [entry, sheet] : prepared) {
    const std::string id = entry["id"].get<std::string>();
    // Library files lie under library and the entry's id, not under a project, since an entry
    // belongs to none.
    const fs::path own = context->paths.engine.tools.media_dir / "library" / id;
    SCOPED_TRACE(entry["name"].get<std::string>());
    EXPECT_EQ(entry["thumbnails_path"].is_string(), sheet);
    if (sheet) EXPECT_TRUE(fs::is_regular_file(entry["thumbnails_path"].get<std::string>()));
    if (sheet) EXPECT_TRUE(core::lies_inside(entry["thumbnails_path"].get<std::string>(), own));
    // The playable copy is left until someone asks for it, so an import does not wait for a
    // conversion.
    EXPECT_FALSE(fs::exists(own / "proxy.mp4"));
  }

  // The text file fails on its content, the folder below before there is any content to read.
  auto refused = offline_import_library(*context, media.text.string());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "This file can't be read as a video. It may be damaged, or not a video at all.");
  refused = offline_import_library(*context, root.string());
  EXPECT_FALSE(refused.ok());
}

}  // namespace
}  // namespace quesk::source
