/*
 * Checks how a finished job folder is taken into a project: pipeline.json supplies the state,
 * figures and clips, and transcript.json helps explain a result without clips. The Intake fixture
 * prepares one folder and one project; its tests write files there, call take_pipeline_results or
 * one of the readers, and look at what changed. A failed intake must leave the project as it was,
 * while a successful one replaces the clips but carries the user's review over by rank. The tests
 * at the end cover the text rules beneath this, namely what counts as speech and which transcript
 * segments are usable.
 */
#include "engine/results_intake.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/paths.h"
#include "temp_folder.h"

namespace quesk::engine {
namespace {

using records::ClipVerdict;
using records::EmptyResultReason;
using records::JobState;

// A pipeline clip as the engine writes it, with the given rank.
std::string clip_json(std::uint64_t rank) {
  // The rank is also part of the path, so a test can tell from the path alone which clip of which
  // run it is looking at.
  return R"({"rank":)" + std::to_string(rank) + R"(,"start_ms":1000,"end_ms":31000,"score":0.8,)" +
         R"("path":"/jobs/j/clip-)" + std::to_string(rank) + R"(.mp4"})";
}

// Clips keep the order of the given ranks, with a comma before each one but the first. Members
// such as `transcribed` and `fewer_clips` are left out, so they take their defaults.
std::string outcome_with_ranks(const std::vector<std::uint64_t>& ranks) {
  std::string clips;
  for (const auto rank : ranks) clips += (clips.empty() ? "" : ",") + clip_json(rank);
  return R"({"state":"completed","clips":[)" + clips + "]}";
}

// The path lies under /jobs/old and not /jobs/j, which shows whether a clip in the project was
// replaced by the new run. It sets no verdict or times; tests add those they need.
records::Clip earlier_clip(std::uint64_t rank) {
  records::Clip clip;
  clip.rank = rank;
  clip.path = "/jobs/old/clip-" + std::to_string(rank) + ".mp4";
  return clip;
}

// All of the text stands in brackets, so this transcript holds segments but no speech.
constexpr const char* music_only = R"({"segments":[{"text":"[Music]","range":{"start":0,"end":4000}}]})";
constexpr const char* with_speech = R"({"segments":[{"text":" Welcome back.","range":{"start":0,"end":4000}}]})";

class Intake : public testing::TempFolderTest {
 protected:
  // The base class goes first because the job folder is made under root_. The job then gets values
  // that a successful intake has to overwrite, such as 99 ms of processing, so that a figure left
  // untouched shows up.
  void SetUp() override {
    TempFolderTest::SetUp();
    job_ = root_ / "jobs" / "5f0c";
    std::filesystem::create_directories(job_);
    project_.job.working_directory = job_;
    project_.job.state = JobState::rendering;
    project_.job.processing_ms = 99;
    project_.job.nothing_found = EmptyResultReason::no_speech;
  }

  void write(const char* name, const std::string& bytes) { testing::write_text(job_ / name, bytes); }

  std::filesystem::path job_;
  records::Project project_;
};

// The same file name is tried three ways: absent, a folder, and a file with bad content. The
// project is compared as a whole with a copy taken beforehand, so even a partial change would be
// caught.
TEST_F(Intake, MissingOrUnreadableOutcomeLeavesTheProjectAlone) {
  const auto file = job_ / "pipeline.json";
  const std::string path = core::display_path(file);
  const records::Project before = project_;

  auto missing = take_pipeline_results(project_, job_);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, EngineRunError::Kind::OutcomeMissing);
  EXPECT_EQ(missing.error().display(),
            "the engine finished but wrote nothing to " + path + ": No such file or directory (os error 2)");
  EXPECT_EQ(project_, before);

  // A folder in the file's place exists but can't be read as a file, so the message keeps its
  // wording and only the system's reason differs.
  std::filesystem::create_directory(file);
  auto folder = read_pipeline_outcome(job_);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().display(),
            "the engine finished but wrote nothing to " + path + ": Is a directory (os error 21)");
  // The folder has to go before a file of the same name can be written.
  std::filesystem::remove(file);

  // The first line is a complete, valid outcome; the second value after it makes the whole file
  // unreadable. Nothing of the valid part may be taken.
  write("pipeline.json", R"({"state":"completed","clips":[)" + clip_json(1) + "]}\n{}");
  auto unreadable = take_pipeline_results(project_, job_);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().kind, EngineRunError::Kind::OutcomeUnreadable);
  EXPECT_EQ(unreadable.error().display(),
            "the outcome at " + path + " could not be read: trailing characters at line 2 column 0");
  EXPECT_EQ(project_, before);
}

// Being valid JSON is not enough: `state` must be there, no field may come twice, and types are
// not converted, so "yes" is not taken for true. An empty array is read as the array form of the
// record and fails for its length, not for being an array.
TEST_F(Intake, OutcomeMustBeOneValidRecord) {
  const struct {
    const char* bytes;
    const char* reader_text;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"Traceback (most recent call last):", "expected value at line 1 column 0"},
      {"[]", "invalid length 0, expected struct PipelineOutcome with 7 elements at line 1 column 1"},
      {R"({"source_duration_ms":5})", "missing field `state` at line 1 column 24"},
      {R"({"state":"completed","state":"failed"})", "duplicate field `state` at line 1 column 28"},
      {R"({"state":"completed","transcribed":"yes"})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 40"},
  };
  const std::string path = core::display_path(job_ / "pipeline.json");
  for (const auto& c : cases) {
    write("pipeline.json", c.bytes);
    auto outcome = read_pipeline_outcome(job_);
    ASSERT_FALSE(outcome.ok()) << c.bytes;
    EXPECT_EQ(outcome.error().kind, EngineRunError::Kind::OutcomeUnreadable) << c.bytes;
    EXPECT_EQ(outcome.error().display(), "the outcome at " + path + " could not be read: " + c.reader_text);
  }
}

// Elements are matched by position: state, source duration, stage times. The four after them, out
// of seven, are left out and take the same defaults as absent members of the object form.
TEST_F(Intake, ArrayFormTakesTheDefaultsForLeftOutElements) {
  write("pipeline.json", R"(["failed", 120000, [["validating", 1500], ["transcribing", 2500]]])");
  auto outcome = read_pipeline_outcome(job_);
  ASSERT_TRUE(outcome.ok()) << outcome.error().display();
  EXPECT_EQ(outcome->state, JobState::failed);
  EXPECT_EQ(outcome->source_duration_ms, 120000u);
  EXPECT_TRUE(outcome->clips.empty());
  EXPECT_FALSE(outcome->scored_the_picture);
  // This default is true, unlike the one above. With false, a run that says nothing about
  // transcription would be reported as untranscribed without a look at the transcript.
  EXPECT_TRUE(outcome->transcribed);
}

// With no other members given, the earlier clips and the 99 ms are still replaced, by an empty
// list and by 0. An absent figure doesn't keep its old value.
TEST_F(Intake, OnlyAStateCountsAsTranscribedAndAsksTheTranscript) {
  write("pipeline.json", R"({"state":"completed"})");
  write("transcript.json", music_only);
  project_.clips = {earlier_clip(1)};
  // Starts as synced so that the change to pending is visible: taking in results means the project
  // has to be synced again.
  project_.sync.state = records::SyncState::synced;
  ASSERT_TRUE(take_pipeline_results(project_, job_).ok());
  EXPECT_TRUE(project_.clips.empty());
  EXPECT_EQ(project_.job.processing_ms, 0u);
  EXPECT_EQ(project_.job.source_duration_ms, 0u);
  EXPECT_EQ(project_.job.state, JobState::completed);
  EXPECT_EQ(project_.job.nothing_found, EmptyResultReason::no_speech);
  EXPECT_EQ(project_.sync.state, records::SyncState::pending);
}

// The processing time is the sum of the stages, 1500 + 2500 = 4000 ms, and replaces the earlier 99
// instead of being added to it.
TEST_F(Intake, FiguresOfTheJobComeFromTheOutcome) {
  write("pipeline.json", R"({"state":"completed","source_duration_ms":600000,)"
                         R"("stage_ms":[["validating",1500],["rendering",2500]],"clips":[)" +
                             clip_json(1) + "]}");
  write("transcript.json", music_only);
  ASSERT_TRUE(take_pipeline_results(project_, job_).ok());
  EXPECT_EQ(project_.job.processing_ms, 4000u);
  EXPECT_EQ(project_.job.source_duration_ms, 600000u);
  // Clips came out: no reason, whatever the transcript says.
  EXPECT_EQ(project_.job.nothing_found, std::nullopt);
  EXPECT_EQ(project_.sync.state, records::SyncState::pending);
}

// The second outcome doesn't mention `fewer_clips`, and that absence clears the note left by the
// first. Both intakes work on the same project, so their order matters.
TEST_F(Intake, FewerClipsThanAskedAreKeptUntilARunMakesThemAll) {
  write("pipeline.json", R"({"state":"completed","fewer_clips":{"asked":3,"reason":"no_more_moments"},"clips":[)" +
                             clip_json(1) + "]}");
  ASSERT_TRUE(take_pipeline_results(project_, job_).ok());
  EXPECT_EQ(project_.job.fewer_clips, (records::FewerClips{3, "no_more_moments"}));

  write("pipeline.json", outcome_with_ranks({1, 2, 3}));
  ASSERT_TRUE(take_pipeline_results(project_, job_).ok());
  EXPECT_EQ(project_.job.fewer_clips, std::nullopt);
}

// Rank 3 is in both runs and keeps its verdict and edit time on the new file. Rank 7 is new and
// starts without a review, and ranks 1 and 5 disappear because the new run didn't make them.
TEST_F(Intake, ARunAgainKeepsTheUsersReviewByRank) {
  records::Clip reviewed = earlier_clip(3);
  reviewed.verdict = ClipVerdict::approved;
  reviewed.verdict_at_ms = 1'700'000'000'000;
  reviewed.edited_at_ms = 1'700'000'100'000;
  // Older than the present clock, so the test can tell that the render time is renewed while the
  // review times are carried over.
  reviewed.rendered_at_ms = 1'600'000'000'000;
  // A second earlier clip with the same rank but the opposite verdict. It must not override the
  // approval that comes before it in the list.
  records::Clip second_of_rank_3 = earlier_clip(3);
  second_of_rank_3.verdict = ClipVerdict::rejected;
  project_.clips = {earlier_clip(1), reviewed, second_of_rank_3, earlier_clip(5)};
  write("pipeline.json", outcome_with_ranks({3, 7}));

  // The intake reads the clock itself, so the render time can only be held between two readings.
  // Both bounds include equality, as the whole call may fit in one millisecond.
  const auto before = core::now_ms();
  ASSERT_TRUE(take_pipeline_results(project_, job_).ok());
  const auto after = core::now_ms();

  ASSERT_EQ(project_.clips.size(), 2u);
  const records::Clip& kept = project_.clips[0];
  EXPECT_EQ(kept.path, "/jobs/j/clip-3.mp4");
  EXPECT_EQ(kept.verdict, ClipVerdict::approved);
  EXPECT_EQ(kept.verdict_at_ms, reviewed.verdict_at_ms);
  EXPECT_EQ(kept.edited_at_ms, reviewed.edited_at_ms);
  ASSERT_TRUE(kept.rendered_at_ms.has_value());
  EXPECT_GE(*kept.rendered_at_ms, before);
  EXPECT_LE(*kept.rendered_at_ms, after);

  const records::Clip& fresh = project_.clips[1];
  EXPECT_EQ(fresh.rank, 7u);
  EXPECT_EQ(fresh.verdict, std::nullopt);
  EXPECT_EQ(fresh.verdict_at_ms, std::nullopt);
  EXPECT_EQ(fresh.edited_at_ms, std::nullopt);
  // Clips taken in together share one render time, whether or not they had a review to keep.
  EXPECT_EQ(fresh.rendered_at_ms, kept.rendered_at_ms);
}

// Review fields are not merged across duplicates. The first clip of rank 2 has an edit time and no
// verdict, so the result has edit time 5 and no verdict, although a later duplicate was approved.
TEST(ProjectClips, FirstEarlierClipOfARankDecides) {
  records::Clip unreviewed = earlier_clip(2);
  unreviewed.edited_at_ms = 5;
  records::Clip approved = earlier_clip(2);
  approved.verdict = ClipVerdict::approved;
  approved.verdict_at_ms = 6;
  records::PipelineClip cut;
  cut.rank = 2;
  cut.path = "/jobs/j/clip-2.mp4";

  // Here the render time is an argument, so it can be compared exactly, without a clock.
  const auto clips = project_clips_from_pipeline({cut}, {unreviewed, approved}, 1'700'000'000'000);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].edited_at_ms, 5u);
  EXPECT_EQ(clips[0].verdict, std::nullopt);
  EXPECT_EQ(clips[0].verdict_at_ms, std::nullopt);
  EXPECT_EQ(clips[0].rendered_at_ms, 1'700'000'000'000u);
}

// Earlier clips serve only as a source of reviews. Ranks 3 to 5 have no counterpart in the new
// outcome and are dropped, not kept at the end of the list.
TEST_F(Intake, FewerClipsThanBeforeLeaveOnlyTheNewOnes) {
  project_.clips = {earlier_clip(1), earlier_clip(2), earlier_clip(3), earlier_clip(4), earlier_clip(5)};
  write("pipeline.json", outcome_with_ranks({1, 2}));
  ASSERT_TRUE(take_pipeline_results(project_, job_).ok());
  ASSERT_EQ(project_.clips.size(), 2u);
  EXPECT_EQ(project_.clips[0].path, "/jobs/j/clip-1.mp4");
  EXPECT_EQ(project_.clips[1].path, "/jobs/j/clip-2.mp4");
}

// The checks go in order. Without transcription the transcript isn't consulted, even if it holds
// speech. A missing or unusable transcript, or one with speech, gives nothing_scored. Only a
// readable transcript without speech lets scored_the_picture choose between nothing_on_screen and
// no_speech.
TEST_F(Intake, EmptyResultReasonWhenNoClipCameOut) {
  const struct {
    const char* what;
    bool transcribed;
    bool scored_the_picture;
    std::optional<std::string> transcript;
    EmptyResultReason reason;
  } cases[] = {
      {"not transcribed, speech on file", false, false, with_speech, EmptyResultReason::untranscribed},
      {"no transcript file", true, false, std::nullopt, EmptyResultReason::nothing_scored},
      {"speech", true, true, with_speech, EmptyResultReason::nothing_scored},
      {"music only", true, false, music_only, EmptyResultReason::no_speech},
      {"music only, picture scored", true, true, music_only, EmptyResultReason::nothing_on_screen},
      {"no segments", true, false, R"({"segments":[]})", EmptyResultReason::no_speech},
      {"no segments, picture scored", true, true, R"({"segments":[]})", EmptyResultReason::nothing_on_screen},
      {"bare array", true, false, R"([{"text":"[Music]"}])", EmptyResultReason::nothing_scored},
      {"other member name", true, false, R"({"chunks":[]})", EmptyResultReason::nothing_scored},
      {"segments not an array", true, true, R"({"segments":{}})", EmptyResultReason::nothing_scored},
      {"not JSON", true, false, "[Music]", EmptyResultReason::nothing_scored},
      {"not UTF-8", true, false, "{\"segments\":[{\"text\":\"\xff\"}]}", EmptyResultReason::nothing_scored},
      {"odd elements passed over", true, false,
       R"j({"segments":[1,"hi",{"text":5},{"words":"hi"},{"text":"(laughs)"}]})j", EmptyResultReason::no_speech},
      {"speech after odd elements", true, false, R"({"segments":[{"text":5},{"text":"hi"}]})",
       EmptyResultReason::nothing_scored},
  };
  for (const auto& c : cases) {
    // Otherwise a row without a transcript would see the one from the row before. Removing a file
    // that isn't there is no error.
    std::filesystem::remove(job_ / "transcript.json");
    if (c.transcript) write("transcript.json", *c.transcript);
    // Both flags are written out, so no row leans on a default. The clips are left out, which
    // counts as none.
    write("pipeline.json", std::string(R"({"state":"completed","transcribed":)") + (c.transcribed ? "true" : "false") +
                               R"(,"scored_the_picture":)" + (c.scored_the_picture ? "true" : "false") + "}");
    ASSERT_TRUE(take_pipeline_results(project_, job_).ok()) << c.what;
    EXPECT_EQ(project_.job.nothing_found, c.reason) << c.what;
  }
}

// The byte e9 is é in Latin-1, but in UTF-8 it opens a longer sequence that the quote can't
// continue. One such byte voids the whole text, with the same empty result as a missing file.
TEST_F(Intake, TranscriptTextIsReadWholeOrNotAtAll) {
  EXPECT_EQ(read_transcript_text(job_), std::nullopt);
  write("transcript.json", "{\"segments\":[{\"text\":\"caf\xc3\xa9\"}]}");
  EXPECT_EQ(read_transcript_text(job_), "{\"segments\":[{\"text\":\"caf\xc3\xa9\"}]}");
  write("transcript.json", "{\"segments\":[{\"text\":\"caf\xe9\"}]}");
  EXPECT_EQ(read_transcript_text(job_), std::nullopt);
}

// Letters of any of the scripts tried here count, and so do digits, as in "[Music] 2". Brackets
// nest: in "[[a] b]" the b is still one level deep. Either kind of closing bracket closes, so "[a)
// b" leaves b outside; an unclosed one hides the rest, and a stray closing one hides nothing.
// Asterisks are plain marks, which makes "*sighs*" speech.
TEST(SpokenText, WordsOutsideBracketsAndMarks) {
  const struct {
    const char* text;
    bool spoken;
  } cases[] = {
      {"(applause)", false},
      {"\u266A \u266A", false},
      {"*", false},
      {"*sighs*", true},
      {"[Music] 2", true},
      {"[inaudible", false},
      {") hello", true},
      {"[a) b", true},
      {"[[a] b]", false},
      {"\u041F\u0440\u0438\u0432\u0435\u0442", true},
      {"\u3053\u3093\u306B\u3061\u306F", true},
      {"", false},
      {" ... !", false},
      {"\u266Ala la\u266A", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_spoken_text(c.text), c.spoken) << c.text;
}

// Of the nine segments in the first row two remain. The others lack words, or their range is
// missing, an array, negative or fractional, or the segment or its text has the wrong type. One
// bad segment doesn't spoil its neighbours, and unknown members are ignored.
TEST(SpokenSegments, SegmentsWithWordsAndAWholeRange) {
  const struct {
    const char* transcript;
    std::vector<SpokenSegment> segments;
  } cases[] = {
      {R"({"segments":[{"text":"[Music]","range":{"start":0,"end":900}},)"
       R"({"text":"  Hello there. ","range":{"start":900,"end":2400}},)"
       R"({"text":"Half a second","range":{"start":1.5,"end":3000}},)"
       R"({"text":"Before time","range":{"start":-1,"end":3000}},)"
       R"({"text":"No range"},)"
       R"({"text":"Listed range","range":[3000,4000]},)"
       R"({"text":7,"range":{"start":3000,"end":4000}},)"
       R"(["Listed","segment"],)"
       R"({"text":"Goodbye","range":{"start":4000,"end":5200,"words":[]},"speaker":1}]})",
       {{900, 2400, "Hello there."}, {4000, 5200, "Goodbye"}}},
      {R"([{"text":"Hello","range":{"start":0,"end":900}}])", {}},
      {R"({"lines":[{"text":"Hello","range":{"start":0,"end":900}}]})", {}},
      {R"({"segments":"Hello"})", {}},
  };
  for (const auto& c : cases) {
    auto segments = spoken_segments(c.transcript);
    // Valid JSON of an unexpected shape is still a success with an empty list; an error is kept
    // for text that doesn't parse.
    ASSERT_TRUE(segments.ok()) << segments.error();
    EXPECT_EQ(*segments, c.segments) << c.transcript;
  }
}

// The text breaks off after its 13th character, the opening bracket, so this is an error and not
// an empty list.
TEST(SpokenSegments, DamagedTranscriptAndTheAnswerForm) {
  auto damaged = spoken_segments(R"({"segments":[)");
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.error(), "the transcript is damaged: EOF while parsing a list at line 1 column 13");

  std::string answer;
  ASSERT_TRUE(json::write_compact(std::vector<SpokenSegment>{{900, 2400, "Hello there."}}, answer).ok());
  // The times are written as start_ms and end_ms in the segment itself, unlike the nested range
  // with start and end that was read from the transcript.
  EXPECT_EQ(answer, R"([{"start_ms":900,"end_ms":2400,"text":"Hello there."}])");
}

}  // namespace
}  // namespace quesk::engine
