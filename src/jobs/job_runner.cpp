/*
 * Takes one job from its stored record to an ending: it checks options and models, downloads the
 * source when there is a link but no file, then drives the engine. Run works on its own copy of
 * the record, and save() merges the fields it owns into the stored one. Stop requests are taken
 * between steps, while a QueueStop covers the child process. Engine events pass through
 * ProgressScale on their way to the record and the page. A user's stop or a failed engine run is
 * recorded here and returned as success; a returned error leaves the ending to the caller.
 */
#include "jobs/job_runner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "core/clock.h"
#include "core/files.h"
#include "core/log.h"
#include "core/unicode.h"
#include "engine/pipeline.h"
#include "engine/results_intake.h"
#include "jobs/events.h"
#include "jobs/run_options.h"
#include "models/models.h"
#include "offline_settings/offline_settings.h"
#include "repository/commands.h"
#include "repository/library_scan.h"
#include "repository/project_store.h"
#include "repository/vocabulary.h"

namespace quesk::jobs {

namespace {

namespace fs = std::filesystem;
using engine::EngineEvent;
using engine::EngineRunError;
using records::JobState;
using RunOutcome = Outcome<void, EngineRunError>;

constexpr const char* target = "quesk_desktop::jobs";

// The enum's number is the position on the scale: state 2 starts at 1/8 = 0.125 and state 9 at 8/8
// = 1.0, while numbers outside 2 to 9 start at 0. Reordering JobState would shift these values.
double stage_start(JobState state) {
  const auto k = static_cast<int>(state);
  return k >= 2 && k <= 9 ? (k - 1) / 8.0 : 0.0;
}

// State 3 ends at 3/8 = 0.375, and from 8 on the end stays at 1.0. For 1 to 8 the end equals the
// start of the next number, so progress does not jump between stages.
double stage_end(JobState state) {
  const auto k = static_cast<int>(state);
  return k >= 8 ? 1.0 : k / 8.0;
}

// One run of one job: the record as the runner knows it and where it goes.
class Run {
 public:
  Run(JobContext& context, records::Project project) : context_(context), project_(std::move(project)) {}

  RunOutcome execute();

 private:
  // Saves the runner's job fields onto the record as stored now, so that what
  // others changed during the run (verdicts, names, media) survives. With an
  // intake folder, the engine's results are taken in on that fresh record.
  RunOutcome save(const fs::path* intake_folder = nullptr, repository::SaveSync sync = repository::SaveSync::synced);
  RunOutcome finish_stopped();
  RunOutcome download_step();
  RunOutcome engine_step();
  void on_engine_event(const EngineEvent& event, ProgressScale& scale);
  engine::SilenceWatch silence_watch(const ProgressScale& scale);
  RunOutcome end_engine_run(const engine::EngineEnd& end);

  const core::Uuid& id() const { return project_.id; }

  JobContext& context_;
  records::Project project_;
  bool fetched_ = false;                                       // the source was downloaded in this run
  std::optional<std::pair<JobState, double>> saved_progress_;  // by the last progress save
};

RunOutcome Run::save(const fs::path* intake_folder, repository::SaveSync sync) {
  // Once the program is closing nothing more is written, and the record keeps the state of its
  // last save.
  if (context_.queue.closing()) return EngineRunError::message(closing_text);
  // Carried out of the lambda because the Status there holds plain text. Returning this one first
  // keeps the engine's own kind of error, which would otherwise be reported as a storage failure.
  std::optional<EngineRunError> intake_error;
  auto saved = repository::update_project(
      context_.paths.library_root, id(),
      [&](records::Project& stored) -> Status {
        // The job block is replaced as a whole: during a run, the runner's copy is the one that
        // counts.
        stored.job = project_.job;
        // Copied only after a download in this run; at other times the runner's older copy could
        // undo a change made meanwhile.
        if (fetched_) {
          stored.source_path = project_.source_path;
          stored.source_filename = project_.source_filename;
          stored.source_removed_at_ms = project_.source_removed_at_ms;
          stored.poster_path = project_.poster_path;
        }
        if (intake_folder) {
          if (auto taken = engine::take_pipeline_results(stored, *intake_folder); !taken) {
            intake_error = taken.error();
            return Error{taken.error().display()};
          }
        }
        return {};
      },
      sync);
  if (intake_error) return *intake_error;
  if (!saved) return EngineRunError::storage(saved.error());
  // The merged record becomes the working copy, so events sent after a save also carry what others
  // changed.
  project_ = std::move(*saved);
  return {};
}

// Records a stop the user asked for. Callers have already taken the request. The result is
// success, so a caller that would go on has to look at the state.
RunOutcome Run::finish_stopped() {
  project_.job.finished_at_ms = core::now_ms();
  project_.job.state = JobState::cancelled;
  project_.job.failure_reason = stopped_text;
  // Saved before the event goes out, so the page does not hear of an ending that is not stored.
  if (auto saved = save(); !saved) return saved;
  core::emit(context_.emit, job_finished, project_);
  return {};
}

RunOutcome Run::execute() {
  // Both checks come before the first save, so a run refused here has not changed the stored
  // record.
  if (auto checked = check_run_options(project_.options); !checked) return EngineRunError::not_started(checked.error());
  // The engine reads its models from the models folder: none may be missing or damaged.
  if (auto verified = models::verify_installed_models(context_.paths.engine.tools.models_dir); !verified) {
    return EngineRunError::message(verified.error());
  }

  auto& job = project_.job;
  // A retry runs on the same record, so times, progress and the failure reason of an earlier run
  // are cleared.
  job.started_at_ms = core::now_ms();
  job.finished_at_ms.reset();
  job.failure_reason.reset();
  job.progress.reset();
  job.fetch_started_at_ms.reset();
  job.fetch_ms.reset();
  job.expected_run_ms = repository::estimate_expected_run_ms(context_.paths.library_root, project_);

  std::error_code error;
  const bool source_on_disk = fs::is_regular_file(project_.source_path, error);
  // Without a download the engine starts at once: the reset goes into the record with the `validating` save.
  if (project_.source_url && !source_on_disk) {
    if (auto saved = save(); !saved) return saved;
    // A stop during the download comes back as success with the state cancelled. Without the
    // second test the engine would start on a cancelled job.
    if (auto fetched = download_step(); !fetched || project_.job.state == JobState::cancelled) return fetched;
  }
  return engine_step();
}

RunOutcome Run::download_step() {
  const fs::path folder = context_.paths.engine.tools.sources_dir / id().to_string();
  if (auto created = core::create_folders(folder); !created) {
    return EngineRunError::not_started("nowhere to put the download: " + created.error());
  }
  DownloadTally tally(project_.source_size_approx);
  const std::uint64_t started = core::now_ms();
  project_.job.fetch_started_at_ms = started;
  if (auto saved = save(); !saved) return saved;

  // Taking the request also clears it. A stop that arrives from here on is caught by
  // QueueStop::keep or by the check after the download.
  if (context_.queue.take_stop_request(id())) return finish_stopped();
  QueueStop stop(context_.queue, id());
  auto end = download::run_download(
      context_.paths.downloader, *project_.source_url, folder,
      [&](const download::DownloadProgress& progress) {
        const auto fraction = tally.add(progress);
        core::emit(context_.emit, job_download, JobDownloadEvent{id(), progress.downloaded, progress.total, fraction});
      },
      &stop);
  if (!end) return EngineRunError::not_started(end.error());
  // Asked before the exit is judged: a downloader that was stopped may look like one that failed,
  // and the job has to end as cancelled.
  if (context_.queue.take_stop_request(id())) return finish_stopped();
  if (!end->succeeded()) {
    // The same sentences as the link's inspection; the downloader's own words go to the log.
    std::string text = download::link_failure(end->error_output, end->cookies, *project_.source_url).display();
    // When link_failure has no sentence for the case, the text is made from the output lines and
    // the exit code.
    if (text.empty()) text = engine::engine_error_from_lines(end->lines, end->exit_code);
    return EngineRunError::message(std::move(text));
  }
  const auto found = download::find_downloaded_source(folder);
  if (!found)
    return EngineRunError::message(download::DownloadError{download::DownloadError::Kind::NoFile, {}}.display());
  const fs::path source = download::replace_file_stem(*found, project_.name);
  // The path replace_file_stem returned is recorded, not `*found`, because the stem now comes from
  // the project's name.
  project_.source_path = source;
  project_.source_filename = core::valid_text(source.filename().string());
  project_.source_removed_at_ms.reset();
  if (auto poster = download::find_downloaded_poster(folder)) {
    project_.poster_path = *poster;
  } else {
    // Clears the poster of an earlier download, which would not belong to this file.
    project_.poster_path.reset();
  }
  const std::uint64_t now = core::now_ms();
  // The clock may be set back during a download, and unsigned subtraction would then wrap to a
  // huge number: started at 1000 and now 900 gives 0.
  project_.job.fetch_ms = now > started ? now - started : 0;
  // Has to be set before save(), which copies the source fields only when it is true.
  fetched_ = true;
  return save();
}

RunOutcome Run::engine_step() {
  project_.job.state = JobState::validating;
  if (auto saved = save(); !saved) return saved;
  core::emit(context_.emit, job_progress, JobProgressEvent{id(), JobState::validating, 0, false});

  const auto& app_data = context_.paths.app_data;
  auto vocabulary =
      repository::prepare_engine_vocabulary(repository::vocabulary_path(app_data), project_.job.working_directory);
  if (!vocabulary) return EngineRunError::not_started(vocabulary.error());
  auto settings = offline_settings::load_settings(app_data);
  if (!settings) return EngineRunError::not_started(settings.error());
  const engine::PipelineRunSettings run_settings{*vocabulary, offline_settings::logical_cpu_count(*settings),
                                                 settings->temp};

  // A stop asked before the engine exists is honoured before it starts.
  if (context_.queue.take_stop_request(id())) return finish_stopped();
  QueueStop stop(context_.queue, id());
  ProgressScale scale;
  const auto silence = silence_watch(scale);
  auto end = engine::run_pipeline(
      context_.paths.engine, project_, run_settings, stop,
      [&](const EngineEvent& event) { on_engine_event(event, scale); }, silence);
  if (!end) return end.error();
  return end_engine_run(*end);
}

void Run::on_engine_event(const EngineEvent& event, ProgressScale& scale) {
  if (event.kind == EngineEvent::Kind::PreviewReady) {
    core::emit(context_.emit, job_preview, JobPreviewEvent{id(), event.rank, event.path});
  }
  if (note_model_fallback(project_.job.model_fallbacks, event)) {
    // After a failed save the changed list is still in `project_`, so the next save that succeeds
    // stores it.
    if (auto saved = save(); !saved) {
      core::log_warn(target, "the model that stood in could not be saved",
                     {{"id", id().to_string()}, {"error", saved.error().display()}});
      return;
    }
    core::emit(context_.emit, repository::project_changed, project_);
  }
  // apply() needs the state from before this event, so it runs before the state is overwritten
  // below.
  const auto progress = scale.apply(event, project_.job.state);
  if (!progress) return;
  // Read without a test because apply() gives a value only when job_progress_fraction found a
  // state.
  const JobState state = *job_progress_fraction(event).state;
  project_.job.state = state;
  project_.job.progress = *progress;
  // A line that repeats the saved state and progress would save the same record again.
  // The engine's own end is saved with its results, never before them: a
  // record that says completed with no clips yet is no state to keep.
  const std::pair now{state, *progress};
  if (saved_progress_ != now && !records::is_end_state(state)) {
    // A stage's first line is waited onto the disk; the progress within a
    // stage, a hundred lines or more a run, is replaced again moments later.
    const bool same_stage = saved_progress_ && saved_progress_->first == state;
    if (auto saved = save(nullptr, same_stage ? repository::SaveSync::passing : repository::SaveSync::synced); !saved) {
      core::log_warn(target, "the job's progress could not be saved",
                     {{"id", id().to_string()}, {"error", saved.error().display()}});
    } else {
      // Noted only after a save that worked, so a repeated line tries a failed one again.
      saved_progress_ = now;
    }
  }
  // Sent even when nothing was saved, so the page also hears repeated lines and end states.
  core::emit(context_.emit, job_progress, JobProgressEvent{id(), state, *progress, scale.provisional()});
}

// The job runs on while the engine is silent: the engine ends a stage that
// stays stuck, and the user may stop it. The page shows the silence until the
// engine's next line, when it gets the progress again.
engine::SilenceWatch Run::silence_watch(const ProgressScale& scale) {
  // The callbacks hold `this` and a reference to `scale`, so the watch must not outlive the Run or
  // the ProgressScale in engine_step.
  return {context_.silence_limit,
          [this](std::chrono::milliseconds silent) {
            core::log_warn(target, "the engine has printed nothing for a while",
                           {{"id", id().to_string()}, {"silent_ms", std::to_string(silent.count())}});
            core::emit(context_.emit, job_silent, JobSilentEvent{id(), static_cast<std::uint64_t>(silent.count())});
          },
          [this, &scale] {
            core::log_info(target, "the engine is heard again", {{"id", id().to_string()}});
            core::emit(
                context_.emit, job_progress,
                JobProgressEvent{id(), project_.job.state, project_.job.progress.value_or(0), scale.provisional()});
          }};
}

RunOutcome Run::end_engine_run(const engine::EngineEnd& end) {
  // A stop wins over the exit status: an engine that finished just as the stop was asked still
  // ends as cancelled, and its results are not taken in.
  const bool stop_asked = context_.queue.take_stop_request(id());
  if (stop_asked) return finish_stopped();

  project_.job.finished_at_ms = core::now_ms();
  if (end.succeeded()) {
    const fs::path folder = project_.job.working_directory;
    // Passing the folder stores the results and the final job fields in one update. If the intake
    // fails, the error goes to the caller and no finished event is sent.
    if (auto saved = save(&folder); !saved) return saved;
  } else {
    project_.job.state = JobState::failed;
    project_.job.failure_reason = end.failure();
    if (auto saved = save(); !saved) return saved;
  }
  core::emit(context_.emit, job_finished, project_);
  return {};
}

}  // namespace

// An expected size of 0 counts as unknown. Kept as a number, it would let a first line without a
// total be measured against its own bytes and read as 1.0.
DownloadTally::DownloadTally(std::optional<std::uint64_t> expected_bytes)
    : expected_bytes_(expected_bytes == 0 ? std::nullopt : expected_bytes) {}

// Turns per-file counts into a share of the whole download. Expecting 1000 bytes, 600 of 800 gives
// 600/1000 = 0.6. When the next file reports 50 of 200, the first is counted at its full 800,
// giving 850/1000 = 0.85.
std::optional<double> DownloadTally::add(const download::DownloadProgress& progress) {
  const auto file_size = [](const download::DownloadProgress& line) {
    // A stated total can be smaller than what has already arrived, so the larger number counts.
    return line.total ? std::max(*line.total, line.downloaded) : line.downloaded;
  };
  // The counts restart when the downloader begins its next file.
  if (previous_ && progress.downloaded < previous_->downloaded) finished_bytes_ += file_size(*previous_);
  previous_ = progress;
  std::uint64_t denominator = finished_bytes_ + file_size(progress);
  if (expected_bytes_ && *expected_bytes_ > denominator) denominator = *expected_bytes_;
  // With neither a total nor an expected size the share is unknown; the best fraction so far is
  // kept for later lines.
  if ((!progress.total && !expected_bytes_) || denominator == 0) return std::nullopt;
  const double fraction =
      std::min(1.0, static_cast<double>(finished_bytes_ + progress.downloaded) / static_cast<double>(denominator));
  // The share does not go back. With no expected size, a file done at 100 of 100 gives 1.0; a
  // second at 10 of 100 works out at 110/200 = 0.55, and 1.0 is still returned.
  best_fraction_ = std::max(best_fraction_, fraction);
  return best_fraction_;
}

bool note_model_fallback(std::vector<records::ModelFallback>& fallbacks, const EngineEvent& event) {
  // True only if an entry was removed, so a stage that starts with nothing standing in for its
  // role causes no save.
  const auto drop = [&](std::string_view role) {
    return std::erase_if(fallbacks, [&](const records::ModelFallback& f) { return f.role == role; }) > 0;
  };
  if (event.kind == EngineEvent::Kind::ModelFallback) {
    // The role's earlier entry goes first, so a repeated fallback replaces it and does not pile
    // up.
    drop(event.fallback.role);
    fallbacks.push_back(event.fallback);
    return true;
  }
  // The stage that chooses a model runs again: it says anew what stands in. A
  // stage that reuses earlier work leaves the earlier word.
  if (event.kind == EngineEvent::Kind::StageStarted && event.state == JobState::transcribing) return drop("speech");
  if (event.kind == EngineEvent::Kind::StageStarted && event.state == JobState::tracking_faces) return drop("faces");
  return false;
}

JobProgress job_progress_fraction(const EngineEvent& event) {
  using Kind = EngineEvent::Kind;
  switch (event.kind) {
    case Kind::StageStarted:
    case Kind::JobStateChanged:
      return {event.state, stage_start(event.state)};
    case Kind::StageFinished:
    case Kind::StageSkipped:
      return {event.state, stage_end(event.state)};
    case Kind::StageProgress:
      // State 3 at half way gives 0.25 + 0.5/8 = 0.3125. The clamp keeps a fraction outside 0 to 1
      // within its own stage.
      return {event.state, stage_start(event.state) + std::clamp(event.fraction, 0.0, 1.0) / 8.0};
    default:
      return {std::nullopt, 0};
  }
}

// A run with a quick look goes through the stages twice, so the first pass is given 0 to 0.7 and
// the second 0.7 to 1.0. A fraction of 0.5 gives 0.5 in a single pass, 0.35 in the quick look and
// 0.3 * 0.5 + 0.7 = 0.85 in the full cut.
std::optional<double> ProgressScale::apply(const EngineEvent& event, JobState current) {
  const auto [state, fraction] = job_progress_fraction(event);
  const auto restarts = [](JobState s) { return s == JobState::queued || s == JobState::validating; };
  // An event without a state gives no progress but can still change the phase, judged by the job's
  // current state.
  if (!state) {
    if (event.kind == EngineEvent::Kind::QuickLook) {
      phase_ = PassPhase::quick_look;
    } else if (phase_ == PassPhase::quick_look && restarts(current)) {
      phase_ = PassPhase::full_cut;
    }
    return std::nullopt;
  }
  // Switched before scaling, so the event that restarts the stages is already on the second scale:
  // a fraction of 0 gives 0.7 and not 0.
  if (phase_ == PassPhase::quick_look && restarts(*state)) phase_ = PassPhase::full_cut;
  constexpr double first_pass = 0.7;
  switch (phase_) {
    case PassPhase::single:
      return fraction;
    case PassPhase::quick_look:
      return first_pass * fraction;
    case PassPhase::full_cut:
      return (1.0 - first_pass) * fraction + first_pass;
  }
  return fraction;
}

Outcome<void, EngineRunError> run_job(JobContext& context, const core::Uuid& id) {
  // The record is read when the run starts, not when the job was queued, so changes made while it
  // waited take effect.
  auto project = repository::load_project(context.paths.library_root, id);
  if (!project) return EngineRunError::storage(project.error().display());
  return Run(context, std::move(*project)).execute();
}

}  // namespace quesk::jobs
