// Follow jobs with the real engine on a face walking across a generated
// recording: the keys and stored trackings, an ask answered from them, a
// stop mid-run, a later job replacing an earlier one, and every refusal.

#include "following/follow_job.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "face_walk.h"
#include "following/commands.h"
#include "following/plan.h"
#include "following/subjects.h"
#include "process_groups.h"
#include "repository/project_store.h"
#include "temp_folder.h"
#include "waiting.h"

namespace quesk::following {
namespace {

namespace fs = std::filesystem;

// Builds an ask for one person over 0 to end_ms, with a single uncorrected anchor. The box is
// where the generated face stands at anchor_s, so the engine has a face to start from; the default
// 2.0 s becomes an anchor at 2000 ms.
records::TrackingAsk face_ask(std::uint64_t end_ms, double anchor_s = 2.0) {
  const auto face = engine_test::FaceWalk::face_at(anchor_s);
  const auto at = static_cast<std::uint64_t>(anchor_s * 1000);
  return {{0, end_ms}, {{"person", {{at, face.x, face.y, face.width, face.height, false}}}}};
}

// Saves a one-clip project in a temporary folder and runs follow jobs on it. SetUp leaves the work
// folder without a proxy, which a job refuses, so a test that wants a run calls use_recording()
// first. Progress comes back through the callback of the job context into events_, guarded by
// mutex_.
class FollowJob : public testing::TempFolderTest {
 public:  // the case tables below arrange through them
  // The case tables call this again for each case, so whatever depends on the folder is rebuilt
  // here. jobs_, queue_ and events_ are not: they keep their contents from one case to the next.
  void SetUp() override {
    TempFolderTest::SetUp();
    engine::ToolPaths tools;
    tools.models_dir = root_ / "models";
    tools.jobs_dir = root_ / "jobs";
    context_ = std::make_unique<jobs::JobContext>(
        jobs::JobContext{{root_, root_ / "library", {QUESK_ENGINE_PATH, tools}, {}},
                         queue_,
                         jobs::WorkGate::create(),
                         [this](std::string_view name, std::string_view payload) -> Status {
                           // A job started by follow_later() reports from another thread than the
                           // one reading events_, hence the lock. The views are copied into
                           // strings, so the stored events do not depend on the sender's buffers.
                           const std::lock_guard lock(mutex_);
                           events_.emplace_back(name, payload);
                           heard_.notify_all();
                           return {};
                         }});
    // Built after context_, which it is made from. Tests later change the engine path through
    // context_ and expect the next job run with follow_ to use it.
    follow_ = std::make_unique<FollowContext>(FollowContext{*context_, jobs_, fs::path(QUESK_SHIPPED_TRACKER)});
    project_.id = core::Uuid::generate_v4();
    project_.job.state = records::JobState::completed;
    project_.job.working_directory = work();
    records::Clip clip;
    clip.rank = 1;
    clip.spec_path = work() / "clips" / "clip-01-9x16.spec.json";
    testing::write_text(*clip.spec_path, R"({"version":7,"revision":0})");
    project_.clips = {clip};  // a table case sets up again: the clip of the folder of this setup only
    // The job is given just the project id and a rank, so the record has to be on disk, with its
    // clip, before a test starts.
    ASSERT_TRUE(repository::save_project_record(root_ / "library", project_));
  }

  fs::path work() const { return root_ / "jobs" / project_.job.engine_job_id.to_string(); }
  // A link saves copying the generated recording. create_symlink throws when the name is taken, so
  // call this at most once per setup.
  void use_recording(int seconds) { fs::create_symlink(engine_test::face_walk(seconds).proxy, work() / "proxy.mp4"); }
  Result<Tracks> follow(const records::TrackingAsk& ask) { return run_follow_job(*follow_, project_.id, 1, ask); }
  // The ask is captured by value because the caller's argument is gone before the thread ends. The
  // returned future waits for the job when it is destroyed, so a test that leaves early through an
  // ASSERT still does not outrun the fixture.
  std::future<Result<Tracks>> follow_later(records::TrackingAsk ask) {
    return std::async(std::launch::async, [this, ask] { return follow(ask); });
  }
  std::vector<std::pair<std::string, std::string>> events() {
    const std::lock_guard lock(mutex_);
    return events_;
  }
  // Waits for the engine to say how far it is, then gives the groups of the processes it runs.
  std::vector<pid_t> wait_for_progress(std::size_t heard_before = 0) {
    std::unique_lock lock(mutex_);
    heard_.wait(lock, [&] { return events_.size() > heard_before; });
    lock.unlock();
    return testing::groups_naming(work().string());
  }
  bool nothing_requested() const {
    std::error_code error;
    // With an error code, is_empty answers false for a folder that does not exist; the second test
    // makes that count as nothing requested too.
    return fs::is_empty(work() / "follow" / "requests", error) || !fs::exists(work() / "follow" / "requests");
  }

  // Order matters: queue_ is constructed from wake_, so wake_ has to be declared before it, and is
  // destroyed after it.
  jobs::WakeChannel wake_;
  jobs::JobQueue queue_{wake_};
  std::unique_ptr<jobs::JobContext> context_;
  FollowJobs jobs_;
  std::unique_ptr<FollowContext> follow_;
  records::Project project_;
  std::mutex mutex_;
  std::condition_variable heard_;
  std::vector<std::pair<std::string, std::string>> events_;
};

TEST_F(FollowJob, StoresATrackingPerSubjectAndAnswersAgainWithoutTheEngine) {
  use_recording(6);
  auto ask = face_ask(6000);
  // The same target twice: the answer must keep one entry per target asked for, even though both
  // share one stored file.
  ask.targets.push_back(ask.targets[0]);
  const auto tracks = follow(ask);
  ASSERT_TRUE(tracks) << tracks.error();
  // The key is worked out from the ask and not taken from the answer, so the file name and the
  // answer are both checked against the plan.
  const auto key = plan_follow_targets(ask)[0].key;
  EXPECT_EQ(tracks->tracks, (std::vector<std::string>{key, key})) << "the same subject twice has one key twice";
  EXPECT_TRUE(fs::is_regular_file(work() / "follow" / (key + ".json")));
  EXPECT_TRUE(nothing_requested()) << "the request goes once the run is over";
  const auto heard = events();
  ASSERT_FALSE(heard.empty());
  const std::string project = project_.id.to_string();
  for (const auto& [name, payload] : heard) {
    EXPECT_EQ(name, "follow:progress");
    EXPECT_TRUE(payload.starts_with(R"({"fraction":)")) << payload;
    EXPECT_TRUE(payload.ends_with(R"(,"project":")" + project + R"(","rank":1})")) << payload;
  }
  EXPECT_TRUE(heard.back().second.starts_with(R"({"fraction":1.0,)"));

  // With a program that does not exist, starting the engine would fail, so a good answer here can
  // come just from the stored tracking.
  context_->paths.engine.program = root_ / "no-engine-here";
  const auto again = follow(face_ask(6000));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->tracks, std::vector<std::string>{key});
  EXPECT_EQ(events().size(), heard.size()) << "no engine ran, nothing was sent";

  const auto stored = subject_track(root_ / "library", project_.id, key);
  ASSERT_TRUE(stored) << stored.error();
  // 150 samples over the 6 seconds asked for is 25 a second.
  EXPECT_EQ((*stored)["samples"].size(), 150u);
}

TEST_F(FollowJob, AStopMidRunLeavesNoTrackingAndNoProcess) {
  // A long recording, so that the job is still running when the stop arrives after the first
  // progress event.
  use_recording(40);
  const auto ask = face_ask(40000);
  auto running = follow_later(ask);
  const auto groups = wait_for_progress();
  // Without a group found here, the check below that the groups are gone would pass without
  // testing anything.
  ASSERT_FALSE(groups.empty());
  ASSERT_TRUE(jobs_.cancel({project_.id, 1}));
  const auto answer = running.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Stopped.");
  EXPECT_FALSE(fs::exists(work() / "follow" / (plan_follow_targets(ask)[0].key + ".json")));
  // Processes may take a moment to disappear after the job has answered, so this polls instead of
  // looking once.
  for (const pid_t group : groups) EXPECT_TRUE(testing::wait_until([&] { return !testing::group_alive(group); })) << group;
  EXPECT_TRUE(nothing_requested());
}

TEST_F(FollowJob, ALaterJobForTheClipReplacesTheRunningOne) {
  use_recording(40);
  auto first = follow_later(face_ask(40000));
  // The first job must be running before the second starts; otherwise it would be open which of
  // the two replaces the other.
  wait_for_progress();
  // A shorter range and another anchor give this ask a key of its own, so the file checked below
  // cannot be the first job's. The anchor at 1000 ms lies inside the 3000 ms range.
  const auto second = follow(face_ask(3000, 1.0));
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(fs::exists(work() / "follow" / (second->tracks[0] + ".json")));
  const auto stopped = first.get();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "Stopped.");
}

TEST_F(FollowJob, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    // Runs after SetUp has made a fresh project, and receives the fixture so that it can put the
    // recording, or an obstacle, in place.
    std::function<void(FollowJob&)> arrange;
    records::TrackingAsk ask;
    std::uint64_t rank;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"no proxy", [](FollowJob&) {}, face_ask(6000), 1,
       "The recording this clip was analysed from is not here, so nothing can be followed."},
      {"a proxy that is a folder", [](FollowJob& t) { fs::create_directories(t.work() / "proxy.mp4"); }, face_ask(6000),
       1, "The recording this clip was analysed from is not here, so nothing can be followed."},
      {"no subjects",
       [](FollowJob& t) { t.use_recording(6); },
       {{0, 6000}, {}},
       1,
       "Draw a box around what to follow first."},
      {"no tracker anywhere",
       [](FollowJob& t) {
         t.use_recording(6);
         t.follow_->shipped_tracker.reset();
       },
       face_ask(6000), 1,
       "The subject tracker is missing from this installation. Reinstall QueskCut to follow subjects."},
      {"no such clip", [](FollowJob& t) { t.use_recording(6); }, face_ask(6000), 7,
       "There is no clip ranked 7 to edit in this project."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Ends the setup made by the test framework, or by the case before, and makes a new one. The
    // framework's own TearDown then closes the last, so the calls stay paired.
    TearDown();
    SetUp();
    c.arrange(*this);
    const auto answer = run_follow_job(*follow_, project_.id, c.rank, c.ask);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.sentence);
    // A refusal has to come before the job creates its folder. The event list is not emptied
    // between cases, so it stays empty just as long as no case sends anything.
    EXPECT_FALSE(fs::exists(work() / "follow"));
    EXPECT_TRUE(events().empty());
  }
}

// A stand-in engine for what a real one never does; it keeps the request it was given.
TEST_F(FollowJob, WhatTheEngineSaysAndLeavesDecidesTheAnswer) {
  // Two subjects: the loop stores a tracking for the first beforehand, so the engine is needed for
  // the second, planned[1], alone.
  auto ask = face_ask(6000);
  ask.targets.push_back({"ball", {{1000, 0.1, 0.1, 0.1, 0.1, false}}});
  const auto planned = plan_follow_targets(ask);
  struct Case {
    const char* name;
    // The shell numbers the arguments as the track command lists them: $1 track, $2 the spec, $3
    // --request, $4 the request file, $5 --work-dir, $6 the work folder.
    std::string script;  // after: shift to the work folder ($6) and keep the request
    std::string answer;
    std::vector<std::string> fractions;
  };
  // One progress line in the engine's log form. The text ends inside a shell command, so a case
  // appends the number that printf puts in place of %s, and sends the line to stderr.
  const std::string log =
      R"(printf '{"level":"INFO","target":"quesk::track","fields":{"message":"track progress","fraction":%s}}\n' )";
  // An exit status of 0 is not enough: the tracking must be there as a regular file. On failure
  // the message of the ERROR line becomes the answer. An empty answer here means the job succeeds.
  // Events pile up over the cases, so the one that reports progress has to stay last.
  const std::vector<Case> cases = {
      {"ends well without a tracking", "exit 0",
       "The tracker finished without an answer for every subject. Try again."},
      {"leaves a folder for a tracking", "mkdir -p \"$6/follow/" + planned[1].key + ".json\"; exit 0",
       "The tracker finished without an answer for every subject. Try again."},
      {"fails with a sentence",
       R"(echo '{"level":"ERROR","target":"quesk::main","fields":{"message":"The proxy is damaged."}}' >&2; exit 3)",
       "The proxy is damaged."},
      {"reports progress as it likes",
       log + "1.7 >&2; " + log + "-0.2 >&2; echo '{}' > \"$6/follow/" + planned[1].key + ".json\"; exit 0",
       "",
       {"1.7", "-0.2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    use_recording(6);
    fs::create_directories(work() / "follow");
    testing::write_text(work() / "follow" / (planned[0].key + ".json"), "{}");
    const auto engine = root_ / "fake-quesk";
    // The script copies the request first, because the job removes the original once the run is
    // over and the test compares it afterwards.
    testing::write_text(engine, "#!/bin/sh\ncp \"$4\" \"$6/request-seen.json\"\n" + c.script + "\n");
    fs::permissions(engine, fs::perms::owner_all);
    context_->paths.engine.program = engine;
    const auto answer = follow(ask);
    if (c.answer.empty()) {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(answer->tracks, (std::vector<std::string>{planned[0].key, planned[1].key}));
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), c.answer);
    }
    EXPECT_EQ(testing::read_text(work() / "request-seen.json"),
              json::write_value(follow_request_document(ask.range, {planned[1]})))
        << "only the subject not stored yet is asked for";
    std::vector<std::string> fractions;
    // {"fraction": is 12 characters long, so the number starts at index 12 and runs to the first
    // comma: in {"fraction":1.7,"project"... the comma is at 15, which leaves 3 characters, 1.7.
    for (const auto& [name, payload] : events()) fractions.push_back(payload.substr(12, payload.find(',') - 12));
    EXPECT_EQ(fractions, c.fractions) << "relayed as the engine wrote them";
    EXPECT_TRUE(nothing_requested());
  }
}

TEST_F(FollowJob, StoredTrackingsAndSubjectBoxesAreReadAsTheyAre) {
  // A well-formed key with no file gets a different sentence from text that cannot be a key, such
  // as abc.
  const std::string key(64, 'A');
  EXPECT_EQ(subject_track(root_ / "library", project_.id, key).error(),
            "That tracking is no longer on this machine. Follow the subject again.");
  EXPECT_EQ(subject_track(root_ / "library", project_.id, "abc").error(), "That is not a tracking this app made.");
  testing::write_text(work() / "follow" / (key + ".json"), R"({"samples":[],"rate":25,"cuts":[]})");
  EXPECT_EQ(json::write_value(subject_track(root_ / "library", project_.id, key).value()),
            R"({"cuts":[],"rate":25,"samples":[]})")
      << "the upper-case name is kept, the members come out sorted";

  EXPECT_TRUE(subjects_at(root_ / "library", project_.id, 1000)->empty()) << "no visual.json is no boxes";
  testing::write_text(work() / "visual.json",
                      R"({"subjects":[{"points":[{"time":1000,"bounds":{"x":0.5},"confidence":0.5}]}]})");
  EXPECT_EQ(subjects_at(root_ / "library", project_.id, 1000)->size(), 1u);
  // An unknown project is an error, while a known project without boxes gives an empty list;
  // callers can tell the two apart.
  EXPECT_FALSE(subjects_at(root_ / "library", core::Uuid::generate_v4(), 1000));
}

}  // namespace
}  // namespace quesk::following
