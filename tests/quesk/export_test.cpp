// The engine's `export` on a pipeline clip: each format asked for, the
// subtitle track every file carries, reuse of an earlier file, refusals of
// settings it cannot honour, and a stop that leaves nothing half written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "core/files.h"
#include "editing/export.h"
#include "engine/edit.h"
#include "engine_support.h"
#include "offline_settings/offline_settings.h"
#include "pipeline_runs.h"
#include "repository/project_store.h"

namespace quesk::engine_test {
namespace {

namespace fs = std::filesystem;

// Runs ffprobe on a file and returns what it prints. With csv=p=0 the values come without a
// section name, one stream to a line, so asking for codec names gives text such as
// "h264\naac\nmov_text\n" in stream order. The exit code is not looked at: a probe that fails
// shows only in the text the caller compares or parses.
std::string probe(const fs::path& file, const std::string& entries, const std::string& streams = "") {
  std::vector<std::string> args{"ffprobe", "-v", "error", "-show_entries", entries, "-of", "csv=p=0", file.string()};
  // Position 3 is just after "-v error" and before -show_entries, so the stream choice does not
  // come between an option and its value.
  if (!streams.empty()) args.insert(args.begin() + 3, {"-select_streams", streams});
  return run_program(args).out;
}

// Gives each test a work folder of its own, copied from the shared first run, because several
// tests rewrite or edit the clip's spec and must not change what the others start from.
class Export : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on a finished
  // pipeline run and a spec path that is not empty.
  void SetUp() override {
    ASSERT_EQ(talk_first_run().run.exit_code, 0) << talk_first_run().run.err;
    work_ = copy_of(talk_first_run().work, "export");
    // The outcome is read from the shared run, so only the file name of the spec path is kept and
    // placed under the copy's clips folder. Using the path as it stands would tie the tests to the
    // shared folder. If several clips are 9:16, the last one is taken.
    for (const auto& clip : outcome_in(talk_first_run().work).clips)
      if (clip.aspect_ratio == "9:16") spec_ = work_ / "clips" / clip.spec_path->filename();
    ASSERT_FALSE(spec_.empty());
  }

  // Exports the one clip of spec_ into the given folder. The answer is JSON on standard output,
  // while the log the tests search is in err. on_line sees the run's lines as they come, and
  // returning false from it stops the engine, which the test of a stopped export uses.
  engine_test::Run exported(const fs::path& into, std::vector<std::string> settings,
                            const std::function<bool(const std::string&)>& on_line = {}) {
    std::vector<std::string> args{"export", "--work-dir",   work_.string(), "--into", into.string(),
                                  "--spec", spec_.string(), "--format",     "json",   "--log-json"};
    args.insert(args.end(), settings.begin(), settings.end());
    return run_engine(args, on_line);
  }
  // Lists hidden files too, so an empty result also means that no partial file, whose name begins
  // with a dot, was left. With the error code passed in, a folder that does not exist gives an
  // empty list instead of an exception.
  static std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
    return files;
  }

  fs::path work_;
  fs::path spec_;
};

TEST_F(Export, EachFormatIsWrittenAsAskedWithASubtitleTrack) {
  // The end of the last segment on the output's time line is how long the edited clip plays, in
  // milliseconds; divided by 1000 it compares with ffprobe's seconds.
  const double playing = read_json(spec_)["source"]["edit"]["segments"].back()["output"]["end"].get<double>() / 1000;
  const struct {
    std::string name;
    std::vector<std::string> settings;
    std::string codecs;  // video, audio, subtitles
    // The height option is expected to set the shorter side, whichever way the clip stands: for a
    // 9:16 clip, 360 makes the width 360 and the height 640.
    int short_side;
    // A fraction, as ffprobe prints it. The cases that ask for no frame rate expect 25/1.
    std::string rate;
    // The whole clip's playing time, or the length of the range: 2000 to 5000 ms gives 3.0.
    double seconds;
  } cases[] = {
      {"mp4 at a quality",
       {"--quality", "20", "--height", "360", "--frame-rate", "30"},
       "h264\naac\nmov_text\n",
       360,
       "30/1",
       playing},
      {"webm at a bit rate",
       {"--container", "webm", "--video-codec", "vp9", "--video-bitrate", "800000", "--height", "240"},
       "vp9\nopus\nwebvtt\n",
       240,
       "25/1",
       playing},
      {"a part, words kept out of the picture",
       {"--height", "240", "--range-start-ms", "2000", "--range-end-ms", "5000", "--no-captions"},
       "h264\naac\nmov_text\n",
       240,
       "25/1",
       3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto into = temp_folder("export " + c.name);
    const auto run = exported(into, c.settings);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto answer = json::parse_value(run.out).value();
    ASSERT_EQ(answer["clips"].size(), 1u);
    const fs::path file = answer["clips"][0]["path"].get<std::string>();
    EXPECT_EQ(file.parent_path(), into);
    EXPECT_TRUE(file.filename().string().ends_with(" 9x16" + file.extension().string())) << file;
    EXPECT_EQ(answer["clips"][0]["encoded"], true);
    // Only one clip is exported, so the total of the answer must be this one file's size.
    EXPECT_EQ(answer["bytes"], fs::file_size(file));
    EXPECT_EQ(probe(file, "stream=codec_name"), c.codecs);
    const auto size = probe(file, "stream=width,height", "v:0");
    // ffprobe prints the two sizes as "360,640". stoi stops at the comma and gives 360, and the
    // text after the comma gives 640.
    const int width = std::stoi(size), height = std::stoi(size.substr(size.find(',') + 1));
    EXPECT_EQ(std::min(width, height), c.short_side);
    EXPECT_EQ(probe(file, "stream=r_frame_rate", "v:0"), c.rate + "\n");
    // The tolerance is a little more than one frame at 25 frames a second, which lasts 0.04 s.
    EXPECT_NEAR(std::stod(probe(file, "format=duration")), c.seconds, 0.05);

    // The track's cues are the captions' words inside the part.
    const auto track = into / "track.srt";
    // Writing the track out as SubRip lets one pattern read the cues of both containers, though
    // mp4 carries mov_text and webm carries webvtt.
    make({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:s", track.string()});
    const auto cues = read_text(track);
    EXPECT_FALSE(cues.empty());
    // Only a time followed by the arrow matches, so each cue gives its start and not its end.
    const std::regex time(R"((\d\d):(\d\d):(\d\d),(\d\d\d) --> )");
    double last = -1;
    for (auto it = std::sregex_iterator(cues.begin(), cues.end(), time); it != std::sregex_iterator(); ++it) {
      // For "00:01:02,500" this is 1 * 60 + 2 + 0.5, or 62.5 s.
      const double at = std::stoi((*it)[2]) * 60 + std::stoi((*it)[3]) + std::stoi((*it)[4]) / 1000.0;
      EXPECT_GE(at, last);
      // Cue times must count from the start of the exported part. In the 3 s part taken from 2000
      // ms, a word spoken at 4000 ms belongs at 2 s; left at 4 s it would fail here.
      EXPECT_LT(at, c.seconds);
      last = at;
    }
  }
}

// A clip whose words were all taken out has nothing to carry as a track;
// ffmpeg refuses an empty subtitle file, so the export must leave it out.
TEST_F(Export, AClipWithoutWordsIsExportedWithoutASubtitleTrack) {
  auto spec = read_json(spec_);
  // Only the phrases are emptied; the rest of the captions stays in the spec, so the export has to
  // notice for itself that no words are left.
  spec["captions"]["track"]["phrases"] = json::Value::array();
  ASSERT_TRUE(core::write_file_atomically(spec_, json::write_value(spec)));
  const auto into = temp_folder("export without words");
  const auto run = exported(into, {"--height", "240"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const fs::path file = json::parse_value(run.out).value()["clips"][0]["path"].get<std::string>();
  // Two lines and no third: the file has picture and sound but no subtitle stream.
  EXPECT_EQ(probe(file, "stream=codec_name"), "h264\naac\n");
}

// The exports screen's presets, as the page sends them; all but the first
// export a part, which is quicker and shows the same format.
TEST_F(Export, EachPresetOfTheExportsScreenGivesItsFormat) {
  // The first preset names no height, so its expected short side is that of the clip's own frame.
  const auto frame = read_json(spec_)["frame"];
  const struct {
    std::string settings;
    std::string codecs;  // video, audio, subtitles
    int short_side;
    std::string rate;  // empty: the clip's own
    // In bits per second; 0 means the bit rate is not checked.
    double capped_rate = 0;
  } presets[] = {
      {R"({"container":"mp4","video_codec":"h264","copy_audio":true})", "h264\naac\nmov_text\n",
       std::min(frame["width"].get<int>(), frame["height"].get<int>()), ""},
      {R"({"container":"mp4","video_codec":"h264","height":1080,"quality":20,"range_end_ms":2000})",
       "h264\naac\nmov_text\n", 1080, ""},
      {R"({"container":"mp4","video_codec":"h264","height":1080,"frame_rate":30,"video_bitrate":10000000,)"
       R"("range_end_ms":2000})",
       "h264\naac\nmov_text\n", 1080, "30/1", 10e6},
      {R"({"container":"webm","video_codec":"vp9","height":1080,"quality":32,"range_end_ms":2000})",
       "vp9\nopus\nwebvtt\n", 1080, ""},
  };
  // The clip's rendered file lies beside its spec. Taking the stem twice removes two extensions,
  // so a spec named "a.b.json" leads to "a.mp4". The text keeps ffprobe's line break, which is why
  // the comparison below adds one only to a preset's own rate.
  const auto clip_rate =
      probe(spec_.parent_path() / (spec_.stem().stem().string() + ".mp4"), "stream=r_frame_rate", "v:0");
  for (const auto& p : presets) {
    SCOPED_TRACE(p.settings);
    const auto into = temp_folder("export preset");
    // The preset goes through the application's own reading of the settings and its own
    // translation to engine arguments, so a field lost in either step shows as a wrong format.
    const auto run =
        exported(into, editing::export_engine_args(json::read_from_bytes<editing::ExportSettings>(p.settings).value()));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const fs::path file = json::parse_value(run.out).value()["clips"][0]["path"].get<std::string>();
    EXPECT_EQ(probe(file, "stream=codec_name"), p.codecs);
    const auto size = probe(file, "stream=width,height", "v:0");
    EXPECT_EQ(std::min(std::stoi(size), std::stoi(size.substr(size.find(',') + 1))), p.short_side);
    EXPECT_EQ(probe(file, "stream=r_frame_rate", "v:0"), p.rate.empty() ? clip_rate : p.rate + "\n");
    if (p.capped_rate > 0) {
      const double bits = std::stod(probe(file, "stream=bit_rate", "v:0"));
      // With 10,000,000 asked, the picture may take up to 11,000,000 bits a second and must take
      // at least about 3,333,333.
      EXPECT_LE(bits, p.capped_rate * 1.1);
      EXPECT_GE(bits, p.capped_rate / 3) << "the asked rate is what the encoder aims at";
    }
  }
}

// The sound of the clip's own file goes in as it is when that file is current
// and holds what the export would mix; else it is encoded, with the reason.
TEST_F(Export, TheClipsSoundIsCopiedWhenItIsWhatTheExportWouldMix) {
  // Hashes the sound packets as they are stored, without decoding them. Equal text therefore means
  // the same encoded sound, and sound that was encoded again gives another hash.
  const auto sound_of = [](const fs::path& file) {
    return run_program({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:a", "-c", "copy", "-f", "md5", "-"})
        .out;
  };
  const auto rendered = sound_of(spec_.parent_path() / (spec_.stem().stem().string() + ".mp4"));
  // If ffmpeg failed for both files, the two empty texts would compare as equal, so the reference
  // must hold something.
  ASSERT_FALSE(rendered.empty());
  const struct {
    std::string name;
    std::vector<std::string> settings;
    // Applied to spec_ itself and not undone, so the case that has one must stay last: after it,
    // the clip's file is out of date for any further case.
    json::Value edit;    // made first; null: none
    std::string reason;  // empty: copied
  } cases[] = {
      {"whole and current", {}, nullptr, ""},
      {"a part", {"--range-start-ms", "1000", "--range-end-ms", "3000"}, nullptr, "a part of the clip was asked for"},
      {"webm", {"--container", "webm"}, nullptr, "holds aac sound, not the opus a webm export carries"},
      {"edited since", {}, {{"caption_style", "boxed"}}, "the clip's file is not rendered from its latest edit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.edit.is_null()) ASSERT_TRUE(engine::edit_with_engine({QUESK_ENGINE_PATH, {}}, spec_, c.edit));
    // The smaller height makes the picture need encoding in every case, so the first case shows
    // that the sound can be copied even when the picture cannot.
    std::vector<std::string> settings{"--copy-audio", "--height", "240"};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    const auto run = exported(temp_folder("export sound"), settings);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const fs::path file = json::parse_value(run.out).value()["clips"][0]["path"].get<std::string>();
    if (c.reason.empty()) {
      EXPECT_EQ(sound_of(file), rendered);
      EXPECT_EQ(run.err.find("encoding the sound again"), std::string::npos);
    } else {
      // Both the changed hash and the logged reason are needed: the hash shows that the sound was
      // not copied, and the log shows that it was for the expected cause.
      EXPECT_NE(sound_of(file), rendered);
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
  }
}

// Three exports with equal settings: the first encodes, the second finds that file and links it
// into another folder, and the third meets a name already taken there.
TEST_F(Export, AnExportMadeTheSameWayIsLinkedNotEncoded) {
  const auto first_folder = temp_folder("export first");
  const auto second_folder = temp_folder("export second");
  const std::vector<std::string> settings{"--height", "240"};
  ASSERT_EQ(exported(first_folder, settings).exit_code, 0);
  const auto again = exported(second_folder, settings);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  const auto answer = json::parse_value(again.out).value();
  EXPECT_EQ(answer["clips"][0]["encoded"], false);
  EXPECT_NE(again.err.find("reusing the file already exported from this spec"), std::string::npos);
  const fs::path file = answer["clips"][0]["path"].get<std::string>();
  struct stat linked {};
  ASSERT_EQ(::stat(file.c_str(), &linked), 0);
  // One name in each of the two folders for the same file. A copy would have a link count of 1.
  EXPECT_EQ(linked.st_nlink, 2u);

  const auto third = exported(second_folder, settings);
  ASSERT_EQ(third.exit_code, 0);
  EXPECT_TRUE(json::parse_value(third.out).value()["clips"][0]["path"].get<std::string>().ends_with(" (2).mp4"))
      << "nothing is overwritten";
}

// An earlier file on another disk is copied, not linked: a copy that fails
// midway (here at a file-size limit, as at a full disk) leaves nothing under
// the final name and says why in words.
TEST_F(Export, ACopyThatFailsMidwayLeavesNothingUnderItsName) {
  const auto into = temp_folder("export copy");
  struct stat here {
  }, shared{};
  // mkdtemp writes the folder's real name over the X's, so this must be a string it can change,
  // and it holds the path afterwards.
  std::string pattern = "/dev/shm/quesk-export-XXXXXX";
  // The order matters: the folder is made only after both file systems are known to differ, so a
  // skip for any earlier reason leaves nothing behind in /dev/shm.
  if (::stat(into.c_str(), &here) != 0 || ::stat("/dev/shm", &shared) != 0 || here.st_dev == shared.st_dev ||
      ::mkdtemp(pattern.data()) == nullptr)
    GTEST_SKIP() << "no writable folder on a second file system";
  const fs::path other_disk = pattern;
  const std::vector<std::string> settings{"--height", "240"};
  const auto first = exported(other_disk, settings);
  fs::path earlier;
  if (first.exit_code == 0) earlier = json::parse_value(first.out).value()["clips"][0]["path"].get<std::string>();
  // Stays 0 when the first export failed, which also keeps the limited run below from starting.
  const auto size = earlier.empty() ? 0 : fs::file_size(earlier);

  // prlimit starts the engine with a limit on the size of any file it writes. At half the earlier
  // file's size, a file of 200,000 bytes can be copied only up to 100,000.
  std::vector<std::string> argv{"prlimit",         "--fsize=" + std::to_string(size / 2),
                                QUESK_ENGINE_PATH, "export",
                                "--work-dir",      work_.string(),
                                "--into",          into.string(),
                                "--spec",          spec_.string(),
                                "--format",        "json",
                                "--log-json"};
  argv.insert(argv.end(), settings.begin(), settings.end());
  const auto copied = size == 0 ? engine_test::Run{} : run_program(argv);
  // The folder is removed before any assertion, since a failing ASSERT returns from the test at
  // once and would leave the files in shared memory. That is why the results are gathered first
  // and checked afterwards.
  fs::remove_all(other_disk);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_GT(size, 1024u);
  EXPECT_EQ(copied.exit_code, 1) << copied.err;
  // Shows that the run failed while taking over the earlier file, and not while encoding a new one
  // that met the same limit.
  EXPECT_NE(copied.err.find("reusing the file already exported from this spec"), std::string::npos) << copied.err;
  EXPECT_NE(copied.last_err_line().find("The file is larger than the disk that holds " + into.string() +
                                        " can keep. Choose a folder on another disk, or a smaller size."),
            std::string::npos)
      << copied.last_err_line();
  EXPECT_TRUE(files_in(into).empty()) << "neither the file nor its partial copy is left";
}

TEST_F(Export, ALongTitleIsCutBetweenCharactersAndTheAnswerStaysUtf8) {
  // The expected names keep at most 120 bytes of title. After 117 letters, "bc" makes 119 and a
  // four-byte emoji would end at 123, so it is dropped whole. "b" and a two-byte letter end at
  // exactly 120 and stay. One three-byte sign also ends at 120, and the second is dropped.
  const std::string filler(117, 'a');
  const struct {
    std::string title, name;  // the file name before its shape
  } cases[] = {
      {filler + "bc\U0001F600", filler + "bc"},      // the limit falls inside an emoji
      {filler + "b\u00e9x", filler + "b\u00e9"},     // a two-byte letter ends at the limit
      {filler + "\u20ac\u20ac", filler + "\u20ac"},  // a three-byte sign across the limit
  };
  const auto into = temp_folder("export names");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto spec = read_json(spec_);
    spec["metadata"]["title"] = c.title;
    ASSERT_TRUE(core::write_file_atomically(spec_, json::write_value(spec)));
    const auto run = exported(into, {"--height", "240"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // A title cut inside a character would put a broken byte sequence into the path of the answer,
    // which JSON text may not contain.
    ASSERT_TRUE(json::is_valid_utf8(run.out));
    const auto answer = json::parse_value(run.out);
    ASSERT_TRUE(answer) << run.out;
    const fs::path file = (*answer)["clips"][0]["path"].get<std::string>();
    EXPECT_EQ(file.filename().string(), c.name + " 9x16.mp4");
    EXPECT_TRUE(fs::exists(file));
  }
}

TEST_F(Export, RefusesWhatItCannotWriteAndLeavesNothingWhenStopped) {
  const struct {
    std::vector<std::string> settings;
    std::string says;
    // The case that sets a 3840 × 1080 frame asks for a short side of 2160. That doubles both
    // sides, and the long one becomes 7680, over the limit of 3840.
    json::Value frame = nullptr;  // null: the clip's own
  } refused[] = {
      {{"--container", "avi"}, "“avi”"},
      {{"--container", "webm", "--video-codec", "h264"}, "“h264”"},
      {{"--quality", "52"}, "0 to 51"},
      {{"--frame-rate", "0"}, "“0”"},
      {{"--audio-bitrate", "fast"}, "“fast”"},
      {{"--range-start-ms", "5000", "--range-end-ms", "5000"}, "5000 ms"},
      // Larger than an export can be: the user is told what to change, the log keeps the sizes.
      {{"--height", "2160"},
       "could not be made at 7680 × 2160 pixels: an export is at most 3840 pixels on its long side. Choose another "
       "size or preset.",
       {{"width", 3840}, {"height", 1080}}},
      {{"--height", "4294967295"},
       "The height 4294967295 is larger than an export can be: at most 3840 pixels. Choose a smaller size or preset."},
  };
  const auto into = temp_folder("export refused");
  const auto own_spec = read_json(spec_);
  for (const auto& r : refused) {
    // Each round starts from the clip's own spec, so a frame set for one case does not reach the
    // next.
    auto spec = own_spec;
    if (!r.frame.is_null()) spec["frame"] = r.frame;
    ASSERT_TRUE(core::write_file_atomically(spec_, json::write_value(spec)));
    const auto run = exported(into, r.settings);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.last_err_line().find(r.says), std::string::npos) << run.last_err_line();
    if (!r.frame.is_null()) EXPECT_NE(run.err.find("\"largest\":3840"), std::string::npos) << run.err;
  }
  // The exports that follow must succeed, so the clip gets its own spec back first.
  ASSERT_TRUE(core::write_file_atomically(spec_, json::write_value(own_spec)));
  // All refusals share one folder, so this single check covers every one of them.
  EXPECT_TRUE(files_in(into).empty());

  // The run is stopped at the first progress line, when rendering has begun and there may be
  // something to clean up.
  const auto stopped = exported(into, {"--height", "240"}, [](const std::string& line) {
    return line.find("render progress") == std::string::npos;
  });
  EXPECT_NE(stopped.exit_code, 0);
  EXPECT_TRUE(files_in(into).empty()) << "no file of the clip is left";
  EXPECT_EQ(exported(into, {"--height", "240"}).exit_code, 0) << "a later export succeeds";

  // What a killed export left under the file's name is removed by the next
  // export of that name, a living one's is not.
  const auto made = files_in(into);
  ASSERT_EQ(made.size(), 1u);
  // Frees the name, so that the next export takes it again instead of adding a number, and so
  // looks at the partial files left under that name.
  fs::remove(made[0]);
  // Builds a hidden name that carries the process id of the export that wrote it, such as ".Talk
  // 9x16.mp4.123.partial", with ".srt" after it for the subtitle file beside it.
  const auto left_by = [&](const std::string& pid, const std::string& beside) {
    return into / ("." + made[0].filename().string() + "." + pid + ".partial" + beside);
  };
  // This id is above the highest that Linux gives out, so no running process can have it.
  const std::vector<fs::path> killed{left_by("999999999", ""), left_by("999999999", ".srt")};
  // This test's own process is certain to be running while the engine looks at the file.
  const auto living = left_by(std::to_string(::getpid()), "");
  for (const auto& file : {killed[0], killed[1], living}) ASSERT_TRUE(core::write_file_atomically(file, "half"));
  EXPECT_EQ(exported(into, {"--height", "240"}).exit_code, 0);
  for (const auto& file : killed) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::exists(living));
  EXPECT_TRUE(fs::exists(made[0]));
}

// The application's export: a folder of its own under the exports folder, the
// clip's progress, and a folder that cannot be made.
TEST_F(Export, TheApplicationExportsIntoAFolderOfItsOwn) {
  const auto project = talk_project(work_);
  const auto library = temp_folder("export library");
  const auto app_data = temp_folder("export app data");
  ASSERT_TRUE(repository::save_project_record(library, project));
  RecordingJobContext recorded(library, work_);
  auto& events = recorded.events;
  auto& context = recorded.context;
  const auto rank = project.clips.front().rank;
  editing::ExportSettings settings;
  settings.height = 240;
  settings.range_start_ms = 1000;
  settings.range_end_ms = 3000;
  // Kept from before the first export, to compare with the project file afterwards.
  const auto saved = read_text(library / project.id.to_string() / "project.json");

  const auto exported = editing::export_clips(context, app_data, project.id, settings, rank);
  ASSERT_TRUE(exported) << exported.error();
  // Each project has a folder under the exports folder, and each export makes one more inside it.
  const auto exports = offline_settings::default_settings(app_data).exports / project.id.to_string();
  EXPECT_EQ(fs::path(exported->directory).parent_path(), exports);
  ASSERT_EQ(exported->clips.size(), 1u);
  EXPECT_EQ(exported->clips[0].rank, rank);
  EXPECT_NEAR(std::stod(probe(exported->clips[0].path, "format=duration")), 2.0, 0.05) << "as long as its range";
  ASSERT_FALSE(events.empty());
  // Exporting a single clip reports only that clip's rendering, under its rank. The event for the
  // export as a whole is expected only from the export of all clips further down.
  for (const auto& [name, payload] : events) {
    EXPECT_EQ(name, "render:progress");
    EXPECT_EQ(payload["rank"], rank);
  }
  EXPECT_EQ(read_text(library / project.id.to_string() / "project.json"), saved) << "the project is not changed";

  // Every clip with a document, into another folder.
  events.clear();
  // No rank means all clips. The settings are the same as before, yet the files must go to a new
  // folder and not into the first export's.
  const auto all = editing::export_clips(context, app_data, project.id, settings, std::nullopt);
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->clips.size(), project.clips.size());
  EXPECT_NE(all->directory, exported->directory);
  EXPECT_EQ(events.back().first, "export:progress");

  fs::remove_all(exports);
  // A plain file now stands where the project's export folder would be, so no folder can be made
  // inside it.
  ASSERT_TRUE(core::write_file_atomically(exports, "not a folder"));
  const auto refused = editing::export_clips(context, app_data, project.id, settings, rank);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Could not make the export folder ")) << refused.error();

  // A size no export can have is refused before any folder is made or the engine starts.
  fs::remove(exports);
  // The largest value of an unsigned 32-bit number, the same height the engine is asked for in the
  // test of refusals; the application must answer in the same words.
  settings.height = 4294967295u;
  const auto too_large = editing::export_clips(context, app_data, project.id, settings, rank);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(),
            "The height 4294967295 is larger than an export can be: at most 3840 pixels. Choose a smaller size or "
            "preset.");
  // The plain file was removed just before, so anything found at this path would have been made by
  // the refused call.
  EXPECT_FALSE(fs::exists(exports));
}

}  // namespace
}  // namespace quesk::engine_test
