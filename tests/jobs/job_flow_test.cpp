// The whole road of a project with the real engine on generated media: queued,
// running with progress, finished with clips; stops, retries, order, failures.

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "job_fixture.h"
#include "jobs/job_runner.h"
#include "jobs/job_worker.h"
#include "jobs/project_commands.h"
#include "repository/project_store.h"

namespace quesk::jobs::test {
namespace {

namespace fs = std::filesystem;
using records::JobState;

// Looks through the whole log, so a stage that has already passed still counts and a short one
// can't be missed. After a retry, the reports of the earlier run count as well.
bool progressed_past(const std::vector<SentEvent>& events, const core::Uuid& id, std::string_view state) {
  for (const auto& event : events) {
    if (event.name == "job:progress" && event.payload["project_id"] == id.to_string() &&
        event.payload["state"] == state) {
      return true;
    }
  }
  return false;
}

// Gives one entry for each `queue:changed`, in the order sent, with "none" where no project was
// running.
std::vector<std::string> running_ids(const EventLog& events) {
  std::vector<std::string> ids;
  for (const auto& event : events.named("queue:changed")) {
    ids.push_back(event.payload["running"].is_null() ? "none" : event.payload["running"].get<std::string>());
  }
  return ids;
}

// The worker announces the end of a job after the job's own end.
void wait_queue_changes(EventLog& events, long count) {
  // Counts from the start of the test, not from this call, and is content with more than `count`.
  events.wait_for([&](const auto& sent) {
    return std::count_if(sent.begin(), sent.end(), [](const auto& event) { return event.name == "queue:changed"; }) >=
           count;
  });
}

TEST_F(JobsTest, AVideoFileBecomesClipsWithProgressOnTheWay) {
  const auto created = create(engine_test::media().talk);
  EXPECT_EQ(created.job.state, JobState::queued);
  EXPECT_GT(created.job.source_duration_ms, 11000u);  // probed at creation
  EXPECT_EQ(created.name, "talk");
  start_worker();

  // A rename made while the job runs survives the runner's saves.
  events.wait_for([&](const auto& sent) { return progressed_past(sent, created.id, "normalizing"); });
  // The wait above makes sure that the run has begun, so the runner still has saves ahead of it
  // that could put the old name back.
  ASSERT_TRUE(repository::update_project(context->paths.library_root, created.id, [](records::Project& project) {
                project.name = "renamed during the run";
                return Status{};
              }).ok());

  const auto finished = events.wait_finished(created.id);
  EXPECT_EQ(finished["job"]["state"], "completed");
  EXPECT_EQ(finished["name"], "renamed during the run");
  ASSERT_FALSE(finished["clips"].empty());
  for (const auto& clip : finished["clips"]) EXPECT_TRUE(fs::is_regular_file(clip["path"].get<std::string>()));
  EXPECT_EQ(finished["sync"]["state"], "pending");
  EXPECT_TRUE(finished["job"]["finished_at_ms"].is_number());

  // The test models match their digests but are no models: the built-in ones
  // stand in, and the record says so from the moment the engine does.
  std::map<std::string, std::pair<std::string, std::string>> stood_in;
  for (const auto& f : finished["job"]["model_fallbacks"]) stood_in[f["role"]] = {f["stand_in"], f["reason"]};
  EXPECT_EQ(stood_in["speech"].first, "pocketsphinx-en-us");
  EXPECT_EQ(stood_in["speech"].second, "it is not a ggml model file");
  EXPECT_EQ(stood_in["faces"].first, "face-cascade");
  EXPECT_EQ(stood_in["faces"].second.find(".onnx"), std::string::npos) << "the reason leaves the path out";
  const auto changed = events.named("project:changed");
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.front().payload["job"]["model_fallbacks"][0]["role"], "speech");
  EXPECT_EQ(changed.front().payload["job"]["state"], "transcribing") << "told while the run runs";

  // Progress runs through the stages and never backwards within the pass.
  double last = -1;
  std::vector<std::string> states;
  for (const auto& event : events.named("job:progress")) {
    const double progress = event.payload["progress"].get<double>();
    EXPECT_GE(progress, 0.0);
    EXPECT_LE(progress, 1.0);
    // Provisional and `validating` reports need only lie between 0 and 1. They are also kept out
    // of `last`, so a high provisional figure can't make the next settled one look like a step
    // back. Starting `last` at -1 lets a first 0.0 pass.
    if (!event.payload["provisional"].get<bool>() && event.payload["state"] != "validating") {
      EXPECT_GE(progress, last);
      last = progress;
    }
    states.push_back(event.payload["state"]);
  }
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), "validating");
  for (const char* stage : {"normalizing", "transcribing", "selecting_clips", "rendering"}) {
    EXPECT_NE(std::find(states.begin(), states.end(), stage), states.end()) << stage;
  }
  // One job makes two changes, its id at the start and "none" at the end. The second may still be
  // on its way when `job:finished` is seen.
  wait_queue_changes(events, 2);
  EXPECT_EQ(running_ids(events), (std::vector<std::string>{created.id.to_string(), "none"}));
  EXPECT_EQ(load(created.id).job.state, JobState::completed);
}

TEST_F(JobsTest, ProjectsRunOneAfterTheOtherInTheOrderAsked) {
  const auto first = create(engine_test::media().short_clip);
  const auto second = create(engine_test::media().short_clip);
  const auto third = create(engine_test::media().short_clip);
  // Only two of the three waiting projects are named. The one left out, `second`, keeps its place
  // in the queue behind them.
  const auto order = reorder_queue(*context, std::vector<core::Uuid>{third.id, first.id});
  EXPECT_EQ(order.waiting, (std::vector<core::Uuid>{third.id, first.id, second.id}));
  start_worker();
  for (const auto* project : {&first, &second, &third}) events.wait_finished(project->id);
  // Seven changes: one "none" from the reorder, when nothing runs yet, then a start and an end for
  // each of the three jobs, 1 + 3 * 2.
  wait_queue_changes(events, 7);

  EXPECT_EQ(running_ids(events), (std::vector<std::string>{"none", third.id.to_string(), "none", first.id.to_string(),
                                                           "none", second.id.to_string(), "none"}));
}

// No worker is started here, so cancel_job itself has to record the end and send `job:finished`. A
// second stop finds the project neither waiting nor running and is refused.
TEST_F(JobsTest, StoppingAWaitingProjectTakesItOffTheQueue) {
  const auto waiting = create(engine_test::media().talk);
  ASSERT_TRUE(cancel_job(*context, waiting.id).ok());
  const auto finished = events.wait_finished(waiting.id);
  EXPECT_EQ(finished["job"]["state"], "cancelled");
  EXPECT_EQ(finished["job"]["failure_reason"], "Taken off the queue before it started. Running it again puts it back.");
  EXPECT_TRUE(queue.waiting().empty());

  auto again = cancel_job(*context, waiting.id);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "That job is not running.");
}

TEST_F(JobsTest, StoppingARunningEngineCancelsTheJobAndRetryResumesFromFinishedStages) {
  const auto project = create(engine_test::media().talk);
  start_worker();
  // Transcribing comes after normalizing, so at the time of the stop there is one finished stage
  // for the retry to build on.
  events.wait_for([&](const auto& sent) { return progressed_past(sent, project.id, "transcribing"); });
  ASSERT_TRUE(cancel_job(*context, project.id).ok());
  const auto stopped = events.wait_finished(project.id);
  EXPECT_EQ(stopped["job"]["state"], "cancelled");
  EXPECT_EQ(stopped["job"]["failure_reason"], stopped_text);

  // The log keeps both runs. This count marks where the retry's reports begin, so that the first
  // run's own 1/8 is not taken for a restart.
  const std::size_t progress_before_retry = events.named("job:progress").size();
  ASSERT_TRUE(retry_project(*context, project.id).ok());
  const auto finished = events.wait_finished(project.id, 2);
  EXPECT_EQ(finished["job"]["state"], "completed");
  EXPECT_EQ(finished["job"]["failure_reason"], nullptr);

  // Normalizing was finished before the stop: the second run reports it done at
  // once (skipped, 2/8) without starting it again (1/8).
  const auto progress = events.named("job:progress");
  bool skipped = false, restarted = false;
  for (std::size_t i = progress_before_retry; i < progress.size(); ++i) {
    if (progress[i].payload["state"] != "normalizing") continue;
    // 0.25 and 0.125 are exact in binary, so comparing them with == is sound.
    skipped = skipped || progress[i].payload["progress"] == 0.25;
    restarted = restarted || progress[i].payload["progress"] == 0.125;
  }
  EXPECT_TRUE(skipped);
  EXPECT_FALSE(restarted);
}

// Plays the worker's part by hand on the test's own thread: takes the project off the queue, marks
// it running, asks for the stop and then runs the job. With a real worker, no timing could promise
// that the stop falls before the engine's start.
TEST_F(JobsTest, AStopAskedBeforeTheEngineStartsIsHonouredBeforeItStarts) {
  const auto project = create(engine_test::media().talk);
  ASSERT_EQ(queue.pop_next_queued(), project.id);
  queue.set_running(project.id);  // the job is under way, with no process of its own yet
  ASSERT_TRUE(cancel_job(*context, project.id).ok());

  // The run itself answers ok. A stop is an outcome written to the record, not an error of the
  // runner.
  ASSERT_TRUE(run_job(*context, project.id).ok());
  const auto stopped = events.wait_finished(project.id);
  EXPECT_EQ(stopped["job"]["state"], "cancelled");
  EXPECT_EQ(stopped["job"]["failure_reason"], stopped_text);
  EXPECT_FALSE(fs::exists(project.job.working_directory / "pipeline.json"));
  EXPECT_FALSE(queue.take_stop_request(project.id));  // nothing left for a later run
}

TEST_F(JobsTest, TheWayOutStopsTheEngineAndLeavesTheRecordForTheNextStart) {
  const auto project = create(engine_test::media().talk);
  start_worker();
  events.wait_for([&](const auto& sent) { return progressed_past(sent, project.id, "normalizing"); });
  stop_jobs_on_exit(*context);
  wake.close();
  // Once the worker is joined it can send nothing more, so the missing `job:finished` below is
  // final and not merely late. TearDown then finds no thread to join.
  worker.join();
  EXPECT_TRUE(events.named("job:finished").empty());
  EXPECT_TRUE(records::is_running(load(project.id).job.state));
}

TEST_F(JobsTest, CarefulModeHoldsTheWorkerBackUntilItIsTurnedOff) {
  // Set before the worker starts, so there is no moment in which it could take the project.
  queue.set_safe_mode(true);
  start_worker();
  const auto project = create(engine_test::media().short_clip);
  // A worker that holds back sends nothing to wait for, so the test gives it half a second in
  // which a wrong start would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(events.named("queue:changed").empty());
  EXPECT_EQ(queue.waiting(), (std::vector<core::Uuid>{project.id}));

  queue.set_safe_mode(false);
  // The wake follows the change of mode, so a worker that looks again finds the mode already off.
  queue.wake_worker();
  events.wait_finished(project.id);
}

TEST_F(JobsTest, EditingWorkHoldsNewJobsBackAndItsEndWakesTheWorker) {
  auto render = context->gate->hold_active_work();
  ASSERT_TRUE(render.ok());
  // The optional lets the test choose when the hold ends: reset() destroys the guard, and that
  // wakes the worker through `wake`. Unlike the careful mode test, this one makes no wake_worker
  // call of its own.
  std::optional<WorkGuard> held(std::move(*render).wake_worker_on_release(wake));
  start_worker();
  const auto project = create(engine_test::media().short_clip);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(events.named("queue:changed").empty());
  held.reset();
  events.wait_finished(project.id);
}

TEST_F(JobsTest, FailuresBecomeTheProjectsFailureReason) {
  struct Case {
    std::string label;
    std::function<void()> arrange;
    fs::path source;
    std::string reason;
    // A record stored while its source and the engine were fine, which no creation would take now.
    bool queued_as_stored = false;
  };
  // The cases share one context, and what `arrange` changes stays changed, so their order matters.
  // The second removes a model, and the third puts the models back before it points the program at
  // a missing path. Otherwise two things would be wrong at once.
  const Case cases[] = {
      {"the engine refuses the file", [] {}, engine_test::media().text,
       "This file can't be read as a video. It may be damaged, or not a video at all.", true},
      {"a model is missing", [&] { fs::remove(context->paths.engine.tools.models_dir / "ggml-large-v3.bin"); },
       engine_test::media().talk, "Install ggml-large-v3.bin before processing videos."},
      {"the engine program is gone",
       [&] {
         engine_test::install_test_models(context->paths.engine.tools.models_dir);
         context->paths.engine.program = "/nonexistent/quesk";
       },
       engine_test::media().talk, "the engine could not be found: there is no program at /nonexistent/quesk", true},
  };
  start_worker();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.arrange();
    auto project = new_project_record("stored", c.source, quick_options(1), context->paths.engine.tools.jobs_dir);
    if (c.queued_as_stored) {
      // This way goes round create_project, which would turn the source or the setup down. The
      // record is saved before its id is queued, because the running worker may take the id at
      // once and needs the record on disk.
      ASSERT_TRUE(repository::save_project_record(context->paths.library_root, project).ok());
      queue.enqueue_project(project.id);
    } else {
      project = create(c.source);
    }
    const auto failed = events.wait_finished(project.id);
    EXPECT_EQ(failed["job"]["state"], "failed");
    EXPECT_EQ(failed["job"]["failure_reason"], c.reason);
    // The reason is read back from the store as well, since the event alone would not show that it
    // was saved.
    EXPECT_EQ(load(project.id).job.failure_reason, c.reason);
  }
}

TEST_F(JobsTest, AnEngineThatFallsSilentIsShownSoAndTheJobRunsOnToTheEnginesOwnEnd) {
  const auto project = create(engine_test::media().short_clip);
  // A stand-in for an engine that goes quiet in a stage, then stops it itself.
  const auto silent_engine = root / "silent-engine";
  // The stream is a temporary and closes at the end of this statement, so the script is complete
  // and no longer open for writing when it is run. Its pause of one second is five times the 200
  // ms limit set below, which leaves room for the silence to be noticed.
  std::ofstream(silent_engine) << R"(#!/bin/sh
echo '{"fields":{"message":"stage started","stage":"transcribing"}}' >&2
sleep 1
echo '{"fields":{"message":"stage progress","stage":"transcribing","fraction":0.5}}' >&2
echo 'The transcribing stage made no progress for 10 minutes, so the engine stopped it.' >&2
exit 1
)";
  // A file made by a stream has no right to execute, and without it the script could not be
  // started as a program.
  fs::permissions(silent_engine, fs::perms::owner_all);
  context->paths.engine.program = silent_engine;
  context->silence_limit = std::chrono::milliseconds(200);
  start_worker();

  const auto finished = events.wait_finished(project.id);
  EXPECT_EQ(finished["job"]["state"], "failed");
  EXPECT_EQ(finished["job"]["failure_reason"],
            "The transcribing stage made no progress for 10 minutes, so the engine stopped it.");

  // What the page heard, in order: the stage, the silence (told again while it
  // lasts), the stage's progress again at the engine's next line, then the rest.
  std::vector<std::string> heard;
  // Takes the whole log rather than named(), because the order between the two kinds of event is
  // the point. Silences in a row become one entry, as their number depends on timing.
  for (const auto& event : events.snapshot()) {
    if (event.name == "job:silent") {
      EXPECT_EQ(event.payload["project_id"], project.id.to_string());
      EXPECT_GE(event.payload["silent_ms"].get<std::uint64_t>(), 200u);
      if (heard.empty() || heard.back() != "silent") heard.push_back("silent");
    } else if (event.name == "job:progress") {
      heard.push_back(event.payload["state"].get<std::string>() + " " + json::write_value(event.payload["progress"]));
    }
  }
  // Transcribing starts at 4/8, and a stage is worth an eighth, so a fraction of 0.5 gives 0.5 +
  // 0.5 / 8 = 0.5625. The second "transcribing 0.5" is the old figure told again when the silence
  // ends, ahead of the new one.
  EXPECT_EQ(heard, (std::vector<std::string>{"validating 0.0", "transcribing 0.5", "silent", "transcribing 0.5",
                                             "transcribing 0.5625"}));
}

TEST_F(JobsTest, DeletingAFinishedProjectRemovesItsFoldersButNotARunningOne) {
  // A source the engine takes: a refused one leaves no work folder to remove.
  const auto project = create(engine_test::media().talk);
  // The worker has not started, so the project is only waiting in the queue, and that is already
  // enough for a refusal.
  auto refused = delete_project(*context, project.id);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Stop this project before deleting it.");

  start_worker();
  events.wait_finished(project.id);
  // Checked before the deletion, so that the folder's absence afterwards can only be the
  // deletion's doing.
  ASSERT_TRUE(fs::is_directory(project.job.working_directory));
  ASSERT_TRUE(delete_project(*context, project.id).ok());
  EXPECT_FALSE(fs::exists(project.job.working_directory));
  EXPECT_FALSE(fs::exists(context->paths.library_root / project.id.to_string()));
  // Deleting is not repeatable: the record is gone, so a second call is an error that names the
  // id.
  auto gone = delete_project(*context, project.id);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "no project with the id " + project.id.to_string());
}

}  // namespace
}  // namespace quesk::jobs::test
