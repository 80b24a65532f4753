// Whole pipeline runs on a generated talk: progress, result files, clips, reuse and resumption.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

#include "core/files.h"
#include "core/json_record.h"
#include "engine_support.h"
#include "pipeline_runs.h"
#include "records/job_state.h"
#include "records/pipeline.h"

namespace quesk::engine_test {
namespace {

using records::JobState;

// Takes the state's name as the log writes it; the name must be one that JobState knows, since the
// lookup is dereferenced directly.
JobState state_of(const json::Value& value) { return *json::enum_from_name<JobState>(value.get<std::string>()); }

// The bar the application draws from each line.
double bar_after(const json::Value& fields, double bar) {
  // Works on the numeric value of the state, where stages 1 to 8 each own an eighth of the bar.
  // Stage 3 starts at 2/8 = 0.25, stands at 0.3125 when its fraction is 0.5, and finishes at 3/8 =
  // 0.375, which is exactly where stage 4 starts.
  const auto message = fields["message"].get<std::string>();
  const auto k = [&](const char* member) { return static_cast<double>(state_of(fields[member])); };
  if (message == "stage started") return k("stage") >= 2 && k("stage") <= 9 ? (k("stage") - 1) / 8 : 0;
  if (message == "stage finished" || message == "stage skipped, reusing earlier work")
    return k("stage") <= 7 ? k("stage") / 8 : 1.0;
  if (message == "stage progress")
    return (k("stage") - 1) / 8 + std::clamp(fields["fraction"].get<double>(), 0.0, 1.0) / 8;
  // A state outside 2 to 9 leaves the bar where it was, while 9 fills it: (9 - 1) / 8 = 1.
  if (message == "job state changed") return k("state") >= 2 && k("state") <= 9 ? (k("state") - 1) / 8 : bar;
  return bar;
}

// Keeps the start, finish and skip messages in log order and drops progress lines, whose number
// varies from run to run, so that tests can compare the whole list for equality.
std::vector<std::pair<std::string, JobState>> stage_events(const Run& run) {
  std::vector<std::pair<std::string, JobState>> out;
  for (const auto& event : run.events()) {
    const auto& f = event["fields"];
    if (f.contains("stage") && f["message"] != "stage progress")
      out.emplace_back(f["message"].get<std::string>(), state_of(f["stage"]));
  }
  return out;
}

std::set<std::string> lower_words(const std::string& text) {
  std::set<std::string> out;
  std::string word;
  // The added space ends the last word, which would otherwise never be inserted. Apostrophes count
  // as letters, so "don't" stays one word, while digits and punctuation separate words.
  for (const char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      out.insert(word);
      word.clear();
    }
  }
  return out;
}

// first_ points into the static object held by talk_first_run, so it stays valid until the process
// ends. The folder in work_ is shared with other test processes: tests only read it, and those
// that run the engine on earlier work do so in a copy.
class Pipeline : public ::testing::Test {
 protected:
  // One first run serves every test process of the suite.
  static void SetUpTestSuite() {
    work_ = talk_first_run().work;
    first_ = &talk_first_run().run;
  }
  static std::vector<std::string> talk_args(const std::filesystem::path& work, std::vector<std::string> extra = {}) {
    return pipeline_args(media().talk, work, std::move(extra));
  }
  static std::filesystem::path copy_of_work(const std::string& name) { return copy_of(work_, name); }
  static inline std::filesystem::path work_;
  static inline const engine_test::Run* first_ = nullptr;
};

// Replays the log through bar_after, carrying the bar from one line to the next. The final
// comparison is exact: sixteen events, a start and a finish for each of the eight stages, so a
// skipped, repeated or reordered stage fails.
TEST_F(Pipeline, ReportsTheStagesInOrderWithABarThatNeverGoesBack) {
  ASSERT_EQ(first_->exit_code, 0) << first_->err;
  double bar = 0;
  for (const auto& event : first_->events()) {
    ASSERT_EQ(event["level"], "INFO") << json::write_value(event);
    const double next = bar_after(event["fields"], bar);
    // The small allowance absorbs rounding in the sums of eighths and fractions; a real step back
    // is far larger.
    EXPECT_GE(next + 1e-9, bar) << json::write_value(event);
    bar = next;
  }
  EXPECT_DOUBLE_EQ(bar, 1.0);
  std::vector<std::pair<std::string, JobState>> expected;
  for (int k = 1; k <= 8; ++k) {
    expected.emplace_back("stage started", static_cast<JobState>(k));
    expected.emplace_back("stage finished", static_cast<JobState>(k));
  }
  EXPECT_EQ(stage_events(*first_), expected);
}

TEST_F(Pipeline, LeavesResultFilesTheApplicationReads) {
  ASSERT_EQ(first_->exit_code, 0) << first_->err;
  const auto outcome = outcome_in(work_);
  EXPECT_EQ(outcome.state, JobState::completed);
  EXPECT_NEAR(static_cast<double>(outcome.source_duration_ms), 12000, 100);
  EXPECT_EQ(outcome.stage_ms.size(), 8u);
  EXPECT_TRUE(outcome.transcribed);
  EXPECT_FALSE(outcome.scored_the_picture);

  const auto transcript = read_json(work_ / "transcript.json");
  auto segments = json::read_from_value<std::vector<records::TranscriptSegment>>(transcript["segments"]);
  ASSERT_TRUE(segments) << segments.error();
  ASSERT_FALSE(segments->empty());
  std::set<std::string> heard;
  std::uint64_t last_end = 0;
  for (const auto& segment : *segments) {
    EXPECT_LE(segment.range.start, segment.range.end);
    // Segments must be in time order and must not overlap, though one may start at the very
    // millisecond the last one ended.
    EXPECT_GE(segment.range.start, last_end);
    last_end = segment.range.end;
    for (const auto& w : lower_words(segment.text)) heard.insert(w);
  }
  // The packaged model is weak on a synthetic voice: some of the words must come through.
  const auto said = lower_words(media().spoken);
  // Counts distinct words of the script that were heard anywhere in the transcript, whatever their
  // order or number of repeats.
  const auto common = std::count_if(said.begin(), said.end(), [&](const std::string& w) { return heard.contains(w); });
  EXPECT_GE(common, 5) << segments->front().text;

  const auto audio = read_json(work_ / "audio.json");
  EXPECT_GT(audio["envelope"]["window"].get<std::uint64_t>(), 0u);
  // The number of levels times the window in milliseconds must cover the twelve seconds. With a
  // window of 20 ms, for example, that takes about 600 levels.
  EXPECT_NEAR(
      static_cast<double>(audio["envelope"]["levels_db"].size() * audio["envelope"]["window"].get<std::uint64_t>()),
      12000, 200);

  const auto media_json = read_json(work_ / "media.json");
  EXPECT_EQ(media_json["video"]["coded_width"], 640);
  EXPECT_EQ(media_json["video"]["coded_height"], 360);
  EXPECT_EQ(media_json["video"]["average_frame_rate"]["numerator"], 25);

  const auto visual = read_json(work_ / "visual.json");
  ASSERT_FALSE(visual["subjects"].empty()) << "the face was not found";
  const auto& points = visual["subjects"][0]["points"];
  ASSERT_GE(points.size(), 5u);
  for (const auto& p : points) {
    // Bounds are fractions of the picture, not pixels: x 100 on a width of 640 is about 0.156,
    // which leaves the detector some room above the limit of 0.1.
    const auto& b = p["bounds"];
    EXPECT_TRUE(p["time"].is_number_unsigned());
    // The face moves between x 100 and 360 + its width on a 640 wide picture, and sits in the top half.
    EXPECT_GT(b["x"].get<double>(), 0.1);
    EXPECT_LT(b["x"].get<double>() + b["width"].get<double>(), 0.95);
    EXPECT_LT(b["y"].get<double>(), 0.6);
    EXPECT_GT(p["confidence"].get<double>(), 0);
  }
  // Following tracks the analysed copy, so a talk the page plays as it is gets one too.
  EXPECT_NEAR(video_facts(work_ / "proxy.mp4").duration_s, 12, 0.1);
}

// The packets of the file's first picture stream as stored, digested.
std::string picture_packets_digest(const std::filesystem::path& file) {
  // Stream copy hands the stored packets to the hash without decoding them, so two files agree
  // only if the pictures were copied and not encoded again. The file: prefix keeps ffmpeg from
  // reading a colon in the path as the end of a protocol name.
  const auto run = run_program({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + file.string(), "-map", "0:v:0",
                                "-c", "copy", "-f", "hash", "-hash", "sha256", "-"});
  if (run.exit_code != 0 || run.out.empty()) throw std::runtime_error("hash " + file.string() + ": " + run.err);
  return run.out;
}

TEST_F(Pipeline, TheProxyCopiesASourceThePagePlaysAndEncodesAnyOther) {
  struct Case {
    std::string source;
    std::string extension;
    bool copied;
    int height;
    std::vector<std::string> made;  // ffmpeg's options that make it from the talk; none: the talk itself
  };
  // In the last case the talk's 25 frames a second give 100 frames in the first 4 s and 100 in the
  // other 8 s. That is 200 frames in 12 s, about 16.7 a second on average, so a plain copy would
  // miss the 25 checked below.
  const std::vector<Case> cases{
      {"H.264 and AAC at 640x360", "mp4", true, 360, {}},
      {"MPEG-4 video and PCM sound", "avi", false, 360, {"-c:v", "mpeg4", "-q:v", "4", "-c:a", "pcm_s16le"}},
      {"H.264 above 720p",
       "mp4",
       false,
       480,
       {"-vf", "scale=1920:1080", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "copy"}},
      // Every frame for 4 s, then every other one.
      {"H.264 at a changing frame rate",
       "mp4",
       false,
       360,
       {"-vf", "select='lt(t,4)+not(mod(n,2))'", "-fps_mode", "vfr", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
        "copy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto source = media().talk;
    auto work = work_;
    // The talk itself needs no new run, as the shared work folder already holds its proxy. The
    // other sources are made from it with ffmpeg and get a run of their own.
    if (!c.made.empty()) {
      const auto folder = temp_folder("proxy");
      source = folder / ("talk." + c.extension);
      std::vector<std::string> made{"-i", "file:" + media().talk.string()};
      made.insert(made.end(), c.made.begin(), c.made.end());
      made.push_back("file:" + source.string());
      ffmpeg(made);
      work = folder / "work";
      const auto run = run_engine(pipeline_args(source, work, {"--no-transcription", "--no-captions"}));
      ASSERT_EQ(run.exit_code, 0) << run.err;
    }
    EXPECT_FALSE(outcome_in(work).clips.empty());
    const auto proxy = video_facts(work / "proxy.mp4");
    EXPECT_NEAR(proxy.duration_s, 12, 0.1);
    EXPECT_EQ(proxy.height, c.height);
    // Following counts the proxy's frames at its average rate: one frame every 40 ms.
    EXPECT_NEAR(proxy.frame_rate, 25, 0.01);
    // Checks both directions: equal digests are required where the source is copied, and different
    // ones where it is encoded.
    EXPECT_EQ(picture_packets_digest(work / "proxy.mp4") == picture_packets_digest(source), c.copied);
  }
}

TEST_F(Pipeline, RendersPlayableFramedCaptionedClips) {
  ASSERT_EQ(first_->exit_code, 0) << first_->err;
  const auto outcome = outcome_in(work_);
  ASSERT_EQ(outcome.clips.size(), 2u);  // one moment, two shapes
  const auto transcript_words = lower_words(read_text(work_ / "transcript.json"));
  for (const auto& clip : outcome.clips) {
    SCOPED_TRACE(clip.path.string());
    EXPECT_EQ(clip.rank, 1u);
    const auto facts = video_facts(clip.path);
    // Sizes of the preview render, which has a width of 540 in both shapes.
    const auto [w, h] = clip.aspect_ratio == "9:16" ? std::pair{540, 960} : std::pair{540, 540};
    EXPECT_EQ(facts.width, w);
    EXPECT_EQ(facts.height, h);
    EXPECT_EQ(facts.sample_aspect, "1:1");
    // Pauses cut out of the clip shorten it, so the removed time is taken off the span. The file
    // may differ by one frame and a millisecond, which at 25 frames a second is 0.041 s.
    const double playing = static_cast<double>(clip.end_ms - clip.start_ms - clip.removed_ms) / 1000.0;
    EXPECT_NEAR(facts.duration_s, playing, 1.0 / facts.frame_rate + 0.001);
    EXPECT_EQ(clip.layout, "active_speaker");
    ASSERT_TRUE(clip.cover_path && clip.subtitle_path && clip.spec_path);
    EXPECT_TRUE(std::filesystem::exists(*clip.cover_path));
    EXPECT_TRUE(clip.spec_path->string().ends_with(".spec.json"));
    const auto spec = read_json(*clip.spec_path);
    EXPECT_EQ(spec["version"], 7);
    EXPECT_EQ(spec["frame"]["width"], w);
    EXPECT_EQ(spec["source"]["span"]["start"].get<double>(), static_cast<double>(clip.start_ms));
    // Ten is the length of ".spec.json", so the name of the clip's render record is built from the
    // same stem. The digest in that record ties the rendered clip to this very document.
    const auto rendered =
        read_json(clip.spec_path->string().substr(0, clip.spec_path->string().size() - 10) + ".rendered.json");
    EXPECT_EQ(rendered["spec_digest"], spec["render_digest"]);
    const auto srt_words = lower_words(read_text(*clip.subtitle_path));
    std::size_t spoken = 0;
    for (const auto& word : srt_words) {
      // Only words made wholly of letters are looked up in the transcript; those with an
      // apostrophe are passed over and do not count as spoken.
      if (std::all_of(word.begin(), word.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
        EXPECT_TRUE(transcript_words.contains(word)) << word;
        ++spoken;
      }
    }
    EXPECT_GT(spoken, 3u);
  }

  // The same cut without captions differs where the captions were drawn.
  const auto plain = copy_of_work("plain");
  // Uses the same shapes as the first run, so the first clip of both outcomes is the same cut in
  // the same shape and their frames can be compared.
  const auto run = run_engine(talk_args(plain, {"--aspect", "9:16,1:1", "--no-captions"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto& captioned = outcome.clips.front();
  const auto bare = outcome_in(plain).clips.front();
  // Looks a tenth of a second before the first caption phrase ends, while it is still on screen.
  // The document gives the time in milliseconds and frame_pixels takes seconds.
  const double at =
      static_cast<double>(
          read_json(*captioned.spec_path)["captions"]["track"]["phrases"][0]["range"]["end"].get<double>()) /
          1000.0 -
      0.1;
  const auto a = frame_pixels(captioned.path, at, 90, 160);
  const auto b = frame_pixels(bare.path, at, 90, 160);
  ASSERT_EQ(a.size(), b.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differing += std::abs(a[i] - b[i]) > 40;
  // More than half a percent of the values must differ by over 40, which is beyond what encoding
  // noise alone tends to give.
  EXPECT_GT(differing, a.size() / 200);
}

// The shapes of one moment are drawn in one run that decodes the recording
// once for both; each comes out as a render of its document alone makes it.
TEST_F(Pipeline, ShapesRenderedTogetherMatchEachRenderedAlone) {
  ASSERT_EQ(first_->exit_code, 0) << first_->err;
  const auto apart = copy_of_work("apart");
  const auto clips = outcome_in(work_).clips;
  ASSERT_EQ(clips.size(), 2u);
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip.aspect_ratio);
    // Renders from the document in the copy, so the shared clip stays as it was and can serve as
    // the other side of the comparison.
    const auto run =
        run_engine({"render", (apart / "clips" / clip.spec_path->filename()).string(), "--format", "json"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto alone = apart / "clips" / clip.path.filename();
    const auto together = video_facts(clip.path);
    const auto by_itself = video_facts(alone);
    EXPECT_EQ(together.width, by_itself.width);
    EXPECT_EQ(together.height, by_itself.height);
    EXPECT_NEAR(together.duration_s, by_itself.duration_s, 0.001);
    // Samples near the start, in the middle and near the end; staying 0.2 s inside both ends makes
    // sure that there is a frame to read.
    for (const double at : {0.2, together.duration_s / 2, together.duration_s - 0.2}) {
      // The sample keeps the clip's shape: 90 * 960 / 540 gives a height of 160 for 9:16, and the
      // square clip gives 90.
      const auto a = frame_pixels(clip.path, at, 90, 90 * together.height / together.width);
      const auto b = frame_pixels(alone, at, 90, 90 * together.height / together.width);
      ASSERT_EQ(a.size(), b.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < a.size(); ++i) differing += std::abs(int{a[i]} - int{b[i]}) > 40;
      EXPECT_LT(differing, a.size() / 200) << "at " << at << " s";
    }
  }
}

TEST_F(Pipeline, ASecondRunReusesEveryStage) {
  ASSERT_EQ(first_->exit_code, 0) << first_->err;
  const auto again = copy_of_work("again");
  // The options have to be those of the first run, shapes included, since the test expects all
  // eight stages to accept the earlier work.
  const auto run = run_engine(talk_args(again, {"--aspect", "9:16,1:1"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::pair<std::string, JobState>> expected;
  for (int k = 1; k <= 8; ++k) expected.emplace_back("stage skipped, reusing earlier work", static_cast<JobState>(k));
  EXPECT_EQ(stage_events(run), expected);
  EXPECT_EQ(outcome_in(again).clips.size(), 2u);
}

// A killed run leaves half-made clips and their side files under its process
// number; the run that renders them again removes them, but not a living run's.
TEST_F(Pipeline, ARenderRemovesWhatAKilledRunHalfMadeButNotWhatALivingOneIsMaking) {
  ASSERT_EQ(first_->exit_code, 0) << first_->err;
  const auto again = copy_of_work("after a kill");
  const auto clips_folder = again / "clips";
  // Without the stage's record and the clips' .done files the rendering stage has to run again,
  // while the earlier stages keep their results in the copy.
  std::filesystem::remove(again / "stages" / "rendering.json");
  for (const auto& entry : std::filesystem::directory_iterator(clips_folder))
    if (entry.path().extension() == ".done") std::filesystem::remove(entry.path());
  // Builds the hidden name of a half-made file. For a clip called a.mp4 and process 123 it is
  // .a.mp4.123.partial, and the side file for captions adds .ass.partial to that.
  const auto left_by = [&](const std::filesystem::path& made, const std::string& pid, const std::string& beside) {
    return clips_folder / ("." + made.filename().string() + "." + pid + ".partial" + beside);
  };
  const std::string killed = "999999999";  // above any process number the system gives
  std::vector<std::filesystem::path> killed_files, living_files;
  for (const auto& clip : outcome_in(again).clips) {
    ASSERT_TRUE(clip.cover_path);
    for (const auto& made : {clip.path, *clip.cover_path}) killed_files.push_back(left_by(made, killed, ""));
    killed_files.push_back(left_by(clip.path, killed, ".ass.partial"));
    // The test's own process number stands for the living run, as this process is certain to exist
    // while the engine cleans up.
    living_files.push_back(left_by(clip.path, std::to_string(::getpid()), ""));
  }
  for (const auto& files : {killed_files, living_files})
    for (const auto& file : files) ASSERT_TRUE(core::write_file_atomically(file, "half"));

  const auto run = run_engine(talk_args(again, {"--aspect", "9:16,1:1"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const auto& file : killed_files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  for (const auto& file : living_files) EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

TEST_F(Pipeline, AStoppedRunResumesFromTheLastFinishedStage) {
  const auto work = temp_folder("stopped");
  // Stopped as the faces stage starts: a stage that takes a while, so the stop
  // lands inside it however late it comes (the transcribing stage before it is
  // off, and over at once).
  const auto stopped =
      run_engine(talk_args(work, {"--no-transcription", "--no-captions"}), [](const std::string& line) {
        return line.find("\"stage started\",\"stage\":\"tracking_faces\"") == std::string::npos;
      });
  EXPECT_NE(stopped.exit_code, 0);
  // The outcome file must not exist after a stop, or a reader would take the unfinished job for a
  // finished one.
  EXPECT_FALSE(std::filesystem::exists(work / "pipeline.json"));
  const auto resumed = run_engine(talk_args(work, {"--no-transcription", "--no-captions"}));
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  const auto events = stage_events(resumed);
  // Five stages are skipped with one event each, and stages 6 to 8 give a start and a finish each:
  // 5 + 2 * 3 = 11. The transcribing stage is among the skipped ones even though it was switched
  // off, because it had finished before the stop.
  ASSERT_EQ(events.size(), 5u + 2u * 3u);
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(events[static_cast<std::size_t>(k - 1)],
              std::pair(std::string("stage skipped, reusing earlier work"), static_cast<JobState>(k)));
  EXPECT_EQ(events[5], std::pair(std::string("stage started"), JobState::tracking_faces));
  const auto outcome = outcome_in(work);
  EXPECT_FALSE(outcome.transcribed);
  ASSERT_FALSE(outcome.clips.empty());
}

TEST_F(Pipeline, SaysWhichRecogniserTranscribedForTheModelAskedFor) {
  ASSERT_EQ(first_->exit_code, 0) << first_->err;
  const auto work = copy_of_work("model");
  // The model takes the place of large-v3 on the command line. The log must then give both names,
  // the model that was asked for and the recogniser that did the work, and the language code is
  // accepted in capitals.
  const auto run = run_engine(talk_args(work, {"--model", "tiny", "--language", "EN"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto events = run.events();
  const auto said = std::find_if(events.begin(), events.end(), [](const json::Value& e) {
    return e["fields"]["message"] == "transcribing with pocketsphinx-en-us";
  });
  ASSERT_NE(said, events.end()) << run.err;
  EXPECT_EQ((*said)["fields"]["asked"], "tiny");
  EXPECT_EQ(read_json(work / "transcript.json")["recogniser"], "pocketsphinx-en-us");
  // The project page tells the user what heard the words of each clip.
  const auto outcome = outcome_in(work);
  ASSERT_FALSE(outcome.clips.empty());
  // Each clip must carry an explanation, since it is read here without a check.
  for (const auto& clip : outcome.clips) EXPECT_EQ((*clip.explanation)["recogniser"], "pocketsphinx-en-us");
}

TEST_F(Pipeline, FewerClipsThanAskedCarryTheirReason) {
  ASSERT_EQ(first_->exit_code, 0) << first_->err;
  // The first run asked for one moment and got it, so its reason is present but empty.
  EXPECT_EQ(read_json(work_ / "selection.json")["fewer_reason"], "");
  // Twelve seconds hold at most two clips of five seconds or more.
  const auto work = copy_of_work("fewer");
  const auto run = run_engine(talk_args(work, {"--count", "3"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto outcome = outcome_in(work);
  ASSERT_FALSE(outcome.clips.empty());
  EXPECT_LT(outcome.clips.size(), 3u);
  // The same reason must appear in the selection file and in the log event, and the event's count
  // must match the clips in the outcome.
  EXPECT_EQ(read_json(work / "selection.json")["fewer_reason"], "no_more_moments");
  const auto events = run.events();
  const auto said = std::find_if(events.begin(), events.end(), [](const json::Value& e) {
    return e["fields"]["message"] == "fewer clips than asked for";
  });
  ASSERT_NE(said, events.end()) << run.err;
  EXPECT_EQ((*said)["fields"]["asked"], 3);
  EXPECT_EQ((*said)["fields"]["made"], outcome.clips.size());
  EXPECT_EQ((*said)["fields"]["reason"], "no_more_moments");
}

TEST_F(Pipeline, NamedSpansAreCutExactlyAsWritten) {
  ASSERT_EQ(first_->exit_code, 0) << first_->err;
  struct Case {
    std::vector<std::string> extra;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> clips;  // start, end, removed
  };
  // Separate spans come out in the order written, not in time order, and both are made although
  // the line still says --count 1. Combined, they become one clip from 1000 to 9500 with the gap
  // from 4000 to 6000 removed: 8500 - 2000 leaves 6500 ms, the sum of 3000 and 3500.
  const std::vector<Case> cases{
      {{"--span", "6000-9500,1000-4000"}, {{6000, 9500, 0}, {1000, 4000, 0}}},
      {{"--span", "6000-9500,1000-4000", "--combine-spans"}, {{1000, 9500, 2000}}},
  };
  for (const auto& c : cases) {
    // The number of options, two or three, is enough to tell the cases apart in a failure message.
    SCOPED_TRACE(c.extra.size());
    const auto work = copy_of_work("spans");
    const auto run = run_engine(talk_args(work, c.extra));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto outcome = outcome_in(work);
    ASSERT_EQ(outcome.clips.size(), c.clips.size());
    for (std::size_t i = 0; i < c.clips.size(); ++i) {
      const auto& clip = outcome.clips[i];
      const auto [start, end, removed] = c.clips[i];
      // Ranks start at 1 and follow the order of the clips.
      EXPECT_EQ(clip.rank, i + 1);
      EXPECT_EQ(clip.start_ms, start);
      EXPECT_EQ(clip.end_ms, end);
      EXPECT_EQ(clip.removed_ms, removed);
      const auto facts = video_facts(clip.path);
      EXPECT_NEAR(facts.duration_s, static_cast<double>(end - start - removed) / 1000.0,
                  1.0 / facts.frame_rate + 0.001);
    }
  }
}

}  // namespace
}  // namespace quesk::engine_test
