// probe, prepare, doctor, models and the refusals of every command, on media made here.

#include <gtest/gtest.h>

#include "core/json_record.h"
#include "engine_support.h"
#include "records/engine_environment.h"
#include "records/probe.h"

namespace quesk::engine_test {
namespace {

// Turns the rejections into short names and keeps their order, so a case can compare the whole
// list. A kind without a name here becomes "other", which no case expects, so a new kind shows up
// as a failure.
std::vector<std::string> reasons_of(const records::ProbeOutcome& outcome) {
  std::vector<std::string> out;
  for (const auto& r : outcome.validation.rejections) {
    out.push_back(std::visit(
        [](const auto& kind) -> std::string {
          using K = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, records::Rejection::NoStreams>) return "no_streams";
          if constexpr (std::is_same_v<K, records::Rejection::NoVideoStream>) return "no_video_stream";
          if constexpr (std::is_same_v<K, records::Rejection::NoAudioStream>) return "no_audio_stream";
          if constexpr (std::is_same_v<K, records::Rejection::UnknownDuration>) return "unknown_duration";
          if constexpr (std::is_same_v<K, records::Rejection::TooShort>) return "too_short";
          if constexpr (std::is_same_v<K, records::Rejection::ResolutionTooLow>) return "resolution_too_low";
          return "other";
        },
        r.kind));
  }
  return out;
}

TEST(Probe, AnswersWhatEachFileHoldsAndWhyARunCouldNotUseIt) {
  const auto& m = media();
  struct Case {
    std::filesystem::path file;
    std::vector<std::string> reasons;
    bool picture;
  };
  // A still image counts as having a picture but has neither sound nor a known duration, so it
  // gets two reasons, in this order. Text and noise have no streams at all, and are not also
  // reported as lacking video or audio.
  const std::vector<Case> cases{
      {m.talk, {}, true},
      {m.silent, {"no_audio_stream"}, true},
      {m.short_clip, {"too_short"}, true},
      {m.tone, {"no_video_stream"}, false},
      {m.still, {"no_audio_stream", "unknown_duration"}, true},
      {m.text, {"no_streams"}, false},
      {m.noise, {"no_streams"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const auto run = run_engine({"probe", c.file.string(), "--format", "json"});
    // A file that a run could not use is still a successful probe: the reasons are part of the
    // answer, and the exit code stays 0.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto outcome = json::read_from_bytes<records::ProbeOutcome>(run.out);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(reasons_of(*outcome), c.reasons);
    EXPECT_EQ(outcome->media.video.has_value(), c.picture);
  }
  const auto talk =
      json::read_from_bytes<records::ProbeOutcome>(run_engine({"probe", m.talk.string(), "--format", "json"}).out);
  // The duration is in milliseconds, so the 12-second recording may be off by a tenth of a second.
  // A missing value becomes 0 and fails the comparison.
  EXPECT_NEAR(static_cast<double>(talk->media.duration.value_or(0)), 12000, 100);
  EXPECT_NEAR(talk->media.frame_rate().value_or(0), 25, 0.01);
  // Read as plain JSON and not as a record, so the member names that callers see are checked too.
  const auto short_answer = json::parse_value(run_engine({"probe", m.short_clip.string(), "--format", "json"}).out);
  EXPECT_EQ((*short_answer)["validation"]["rejections"][0]["minimum_ms"], 3000);
}

TEST(Probe, PathsAreTakenByPositionAndMissingFilesFailWithASentence) {
  const auto dashed = media().folder / "-dashed.mp4";
  // Overwriting lets the copy succeed when an earlier run left the file there.
  std::filesystem::copy_file(media().talk, dashed, std::filesystem::copy_options::overwrite_existing);
  const auto run = run_engine({"probe", dashed.string(), "--format", "json"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const auto missing = run_engine({"probe", (media().folder / "gone.mp4").string(), "--format", "json"});
  EXPECT_NE(missing.exit_code, 0);
  // The sentence repeats the path as it was given, folder included.
  EXPECT_EQ(missing.last_err_line(), "The file " + (media().folder / "gone.mp4").string() + " does not exist.");
}

TEST(Refusals, EveryWrongCommandLineGetsOneSentence) {
  const auto& m = media();
  const auto work = temp_folder("refusals").string();
  // A refused source leaves no work folder behind.
  const auto unmade = work + "/unmade";
  struct Case {
    std::vector<std::string> args;
    std::string sentence;
  };
  // In a list such as 9:16,3:2 only the unknown entry is named. A language code is lowered before
  // it is reported, so FR comes back as fr. A known language without a model gets a different
  // sentence from an unknown code such as xx. An option followed by another option counts as
  // having no value.
  const std::vector<Case> cases{
      {{"probe", m.talk.string(), "--colour", "red"}, "\u201c--colour\u201d is not an option of quesk probe."},
      {{"probe", m.talk.string(), "--format", "xml"}, "The answer format \u201cxml\u201d is not known: use json."},
      {{"unmake"},
       "\u201cunmake\u201d is not something quesk does: use pipeline, probe, prepare, edit, render, export, track, "
       "doctor or models."},
      {{"pipeline", m.talk.string(), "--output", work, "--caption-style", "glitter"},
       "The caption style \u201cglitter\u201d is not known: use one of bold_social, boxed, centred, clean, contrast, "
       "headline, karaoke, neon, reveal, spotlight, subtitle, ticker, warm."},
      {{"pipeline", m.talk.string(), "--output", work, "--pace", "slow"},
       "The pace \u201cslow\u201d is not known: use natural, fast or aggressive."},
      {{"pipeline", m.talk.string(), "--output", work, "--length", "tiny"},
       "The clip length \u201ctiny\u201d is not known: use auto, short, medium, long, extended or full."},
      {{"pipeline", m.talk.string(), "--output", work, "--aspect", "9:16,3:2"},
       "The aspect ratio \u201c3:2\u201d is not known: use 9:16, 4:5, 1:1 or 16:9."},
      {{"pipeline", m.talk.string(), "--output", work, "--layout", "mosaic"},
       "The layout \u201cmosaic\u201d is not known: use active_speaker, action_crop, action_over_frame, split_screen, "
       "grid, "
       "screenshare, gameplay, blurred_background or letterbox."},
      {{"pipeline", m.talk.string(), "--output", work, "--logo", m.still.string(), "--logo-corner", "middle"},
       "The logo corner \u201cmiddle\u201d is not known: use top_left, top_right, bottom_left or bottom_right."},
      {{"pipeline", m.talk.string(), "--output", work, "--preset", "cooking"},
       "The preset \u201ccooking\u201d is not known: use podcast, educational, gaming, vlog, demo, music, sports, "
       "film, "
       "entertainment or pets."},
      {{"pipeline", m.talk.string(), "--output", work, "--brand-text", "red"},
       "The colour \u201cred\u201d given to --brand-text is not of the form #rrggbb."},
      {{"pipeline", m.talk.string(), "--output", work, "--language", "de"},
       "Speech in \u201cde\u201d can't be transcribed on this computer: only the English model is installed."},
      {{"pipeline", m.talk.string(), "--output", work, "--span", "5000-1000"},
       "The span \u201c5000-1000\u201d ends before it starts."},
      {{"pipeline", m.talk.string(), "--output", work, "--count"}, "The option \u201c--count\u201d needs a value."},
      {{"pipeline", m.talk.string(), "--output", "--log-json"}, "The option \u201c--output\u201d needs a value."},
      {{"pipeline", "--output", work, "--log-json"}, "quesk pipeline needs the path of the video to cut."},
      {{"pipeline", m.talk.string(), "--output", work, "--language", "FR"},
       "Speech in \u201cfr\u201d can't be transcribed on this computer: only the English model is installed."},
      {{"pipeline", m.talk.string(), "--output", work, "--language", "xx"},
       "The language \u201cxx\u201d is not known: use en, es, pt, fr, de, it, nl, pl, tr, ru, uk, el, ja, ko, zh, hi, "
       "ar or he."},
      {{"pipeline", m.talk.string(), "--output", work, "--model", "huge"},
       "The model \u201chuge\u201d is not known: use tiny, base, small, medium, large-v1, large-v2, large-v3 or "
       "pocketsphinx-en-us."},
      {{"pipeline", m.noise.string(), "--output", unmade, "--log-json"},
       "This file can't be read as a video. It may be damaged, or not a video at all."},
      {{"pipeline", m.still.string(), "--output", unmade, "--log-json"},
       "This file can't be read as a video. It may be damaged, or not a video at all."},
      {{"pipeline", m.silent.string(), "--output", unmade, "--log-json"},
       "This recording has no sound track, which a run needs."},
      {{"pipeline", m.short_clip.string(), "--output", unmade, "--log-json"},
       "This recording is shorter than 3 seconds, the least a run can work with."},
      {{"pipeline", m.folder.string() + "/gone.mp4", "--output", unmade, "--log-json"},
       "The file " + m.folder.string() + "/gone.mp4 does not exist."},
  };
  for (const auto& c : cases) {
    // The command and its last argument tell the cases apart in a failure message.
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const auto run = run_engine(c.args);
    EXPECT_NE(run.exit_code, 0);
    const auto last = run.last_err_line();
    // The last line may be a JSON log event or the bare sentence. Both forms are accepted, and the
    // sentence has to be the same in either.
    if (last.starts_with("{")) {
      const auto event = *json::parse_value(last);
      EXPECT_EQ(event["level"], "ERROR");
      EXPECT_EQ(event["fields"]["message"], c.sentence);
      // The sentence is the only ERROR line.
      const auto events = run.events();
      // Counts over all the events and not just the last, so an earlier error line with other
      // words would fail the case.
      EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const json::Value& e) { return e["level"] == "ERROR"; }),
                1);
    } else {
      EXPECT_EQ(last, c.sentence);
    }
    // Checked after each case and not once at the end, so the failure names the command that made
    // the folder.
    EXPECT_FALSE(std::filesystem::exists(unmade));
  }
  // An option where a value belongs was not taken for the value.
  EXPECT_FALSE(std::filesystem::exists("--log-json"));
}

TEST(Doctor, NamesTheToolsAndTheirVersions) {
  const auto run = run_engine({"doctor", "--format", "json"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The answer is dereferenced without a check of its own, so the exit code is asserted first.
  const auto answer = *json::parse_value(run.out);
  for (const char* member : {"ffmpeg_path", "ffprobe_path", "ffmpeg_version", "ffprobe_version"})
    EXPECT_TRUE(answer[member].is_string()) << member;
  EXPECT_TRUE(answer["ffmpeg_version"].get<std::string>().starts_with("ffmpeg version"));
  EXPECT_EQ(answer["speech_recogniser"], "pocketsphinx-en-us");
}

// The two tools are asked at once; the failure told is still ffmpeg's before ffprobe's.
TEST(Doctor, NamesTheFirstToolThatDoesNotRun) {
  // Each string becomes a NAME=value argument for env, with the name taken from the engine's own
  // constants.
  const std::string ffmpeg = std::string(records::engine_variable::ffmpeg) + "=";
  const std::string ffprobe = std::string(records::engine_variable::ffprobe) + "=";
  struct Case {
    std::vector<std::string> environment;
    std::string named;
  };
  // In the third case both tools are missing, and the one named has to be ffmpeg. The second case
  // leaves ffmpeg as it is, so the failure must be ffprobe's.
  for (const auto& c : std::vector<Case>{
           {{ffmpeg + "/nowhere/ffmpeg"}, "/nowhere/ffmpeg"},
           {{ffprobe + "/nowhere/ffprobe"}, "/nowhere/ffprobe"},
           {{ffmpeg + "/nowhere/ffmpeg", ffprobe + "/nowhere/ffprobe"}, "/nowhere/ffmpeg"},
       }) {
    // Going through env sets the variables for the started engine alone, so the test process and
    // the later cases keep their own environment.
    std::vector<std::string> argv{"env"};
    argv.insert(argv.end(), c.environment.begin(), c.environment.end());
    argv.insert(argv.end(), {QUESK_ENGINE_PATH, "doctor", "--format", "json"});
    const auto run = run_program(argv);
    EXPECT_NE(run.exit_code, 0) << c.named;
    // Only the path is looked for, so the wording around it may change without breaking the test.
    EXPECT_NE(run.last_err_line().find(c.named), std::string::npos) << run.err;
  }
}

TEST(Models, ListsWhatIsInstalledAndFetchesNothing) {
  const auto list = run_engine({"models", "list", "--format", "json"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  const auto models = *json::parse_value(list.out);
  std::map<std::string, json::Value> by_name;
  // Indexed by name, so the order in which the engine lists its models does not matter.
  for (const auto& model : models) by_name[model["name"].get<std::string>()] = model;
  ASSERT_TRUE(by_name.contains("large-v3"));
  // Indexing a name that is not listed adds an empty value, which is not equal to true, so a
  // missing model fails these lines and does not throw.
  EXPECT_EQ(by_name["pocketsphinx-en-us"]["present"], true);
  EXPECT_EQ(by_name["pocketsphinx-en-us"]["in_use"], true);
  EXPECT_EQ(by_name["pocketsphinx-en-us"]["english_only"], true);

  struct Case {
    std::string name;
    bool succeeds;
    std::string sentence_start;
  };
  // Pulling the model that is already installed succeeds. A known model that is absent is refused
  // with advice to install it, because nothing is fetched. --help in the place of the name is
  // taken as a name and not as an option.
  for (const auto& c : std::vector<Case>{
           {"pocketsphinx-en-us", true, ""},
           {"subject-detector", false, "The engine downloads no models: install subject-detector.onnx with "},
           {"--help", false, "There is no model called \u201c--help\u201d"}}) {
    SCOPED_TRACE(c.name);
    const auto run = run_engine({"models", "pull", c.name, "--format", "json"});
    EXPECT_EQ(run.exit_code == 0, c.succeeds) << run.err;
    // On success there is no sentence to compare, which is why the first case leaves it empty.
    if (!c.succeeds) {
      EXPECT_TRUE(run.last_err_line().starts_with(c.sentence_start)) << run.last_err_line();
    }
  }
}

TEST(Prepare, MakesAPlayableProxyThumbnailsAndWaveform) {
  const auto into = temp_folder("prepared");
  const auto run = run_engine({"prepare", media().talk.string(), "--into", into.string(), "--format", "json"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto answer = *json::parse_value(run.out);
  EXPECT_EQ(answer["width"], 640);
  EXPECT_EQ(answer["height"], 360);
  // Read as a double, so the check does not depend on whether the number is written with a
  // fraction.
  EXPECT_NEAR(answer["duration_ms"].get<double>(), 12000, 100);
  EXPECT_EQ(answer["thumbnail_columns"], 10);
  const std::filesystem::path proxy = answer["proxy"].get<std::string>();
  // The proxy lies directly in the folder given with --into, not in a folder below it.
  EXPECT_EQ(proxy.parent_path(), into);
  // Measured from the file itself and in seconds, unlike duration_ms, so the proxy must really be
  // as long as its source.
  EXPECT_NEAR(video_facts(proxy).duration_s, 12, 0.1);
  EXPECT_TRUE(std::filesystem::exists(answer["thumbnails"].get<std::string>()));
  const auto& peaks = answer["peaks"];
  // An assertion and not an expectation: with no peaks, max_element would return the end, which
  // the next line must not read.
  ASSERT_GT(peaks.size(), 100u);
  EXPECT_GT(*std::max_element(peaks.begin(), peaks.end()), 0.05);  // the voice is heard

  // Uses the same folder as the recording before it, so the engine has to accept a folder that
  // already holds files.
  const auto image = run_engine({"prepare", media().still.string(), "--into", into.string(), "--format", "json"});
  ASSERT_EQ(image.exit_code, 0) << image.err;
  const auto still = *json::parse_value(image.out);
  // A still has nothing to play, so the proxy member is left out altogether, while the thumbnails
  // are still made.
  EXPECT_FALSE(still.contains("proxy"));
  EXPECT_TRUE(std::filesystem::exists(still["thumbnails"].get<std::string>()));
}

// A quick look at a recording whose only key frame is its first: the sheet still holds every tile.
TEST(Prepare, AQuickLookMakesAWholeSheetFromKeyFramesAndNothingElse) {
  const auto into = temp_folder("quick");
  // The silent recording is enough here, since a quick look makes no waveform.
  const auto run =
      run_engine({"prepare", media().silent.string(), "--into", into.string(), "--format", "json", "--quick"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto answer = *json::parse_value(run.out);
  // The members are absent and not empty, so a caller can tell a quick look's answer by what it
  // contains.
  EXPECT_FALSE(answer.contains("proxy"));
  EXPECT_FALSE(answer.contains("peaks"));
  EXPECT_GT(answer["duration_ms"].get<double>(), 0);
  const auto sheet = video_facts(answer["thumbnails"].get<std::string>());
  // Ten columns of 160 pixels make 1600. A sheet made only as wide as the key frames found would
  // be narrower.
  EXPECT_EQ(sheet.width, 10 * 160);
}

}  // namespace
}  // namespace quesk::engine_test
