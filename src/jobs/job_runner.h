#pragma once
// Carries one project's job from the queue to its saved end: checks the
// options, runs the engine's pipeline, turns its lines into states, progress
// and previews, takes in its results and announces the end.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/uuid.h"
#include "download/downloader.h"
#include "engine/events.h"
#include "engine/failure_text.h"
#include "jobs/jobs.h"
#include "records/job_state.h"

namespace quesk::jobs {

inline constexpr const char* stopped_text =
    "Stopped at your request. Running it again resumes from the last finished stage.";

inline constexpr const char* closing_text = "QueskCut is closing.";

// Nothing when the job ended (completed, failed by the engine or stopped) and
// its end was saved and sent; otherwise why the runner could not finish it.
Outcome<void, engine::EngineRunError> run_job(JobContext& context, const core::Uuid& id);

// The share of a whole download from the progress lines of its files, which
// come one after another (picture, then sound); it never goes down.
class DownloadTally {
 public:
  // The link's approximate size, when the probe gave one.
  explicit DownloadTally(std::optional<std::uint64_t> expected_bytes);
  // The fraction to show after this line; none while no total is known.
  std::optional<double> add(const download::DownloadProgress& progress);

 private:
  std::optional<download::DownloadProgress> previous_;
  std::uint64_t finished_bytes_ = 0;  // of the files completed before this one
  double best_fraction_ = 0;
  std::optional<std::uint64_t> expected_bytes_;
};

// Where a two-pass engine run stands: a quick first look fills the first 70 %
// of the bar, the full cut the rest.
enum class PassPhase { single, quick_look, full_cut };

// The state an engine event reports and its place in the whole job, 0 to 1.
struct JobProgress {
  std::optional<records::JobState> state;
  double fraction = 0;
};
JobProgress job_progress_fraction(const engine::EngineEvent& event);

// Keeps what stands in for each model role as the run's events tell it;
// whether the list changed.
bool note_model_fallback(std::vector<records::ModelFallback>& fallbacks, const engine::EngineEvent& event);

// Follows the pass phase through the events of one run.
class ProgressScale {
 public:
  // The progress to record for an event with a state; none for one without.
  // `current` is the job state recorded before this event.
  std::optional<double> apply(const engine::EngineEvent& event, records::JobState current);
  bool provisional() const { return phase_ == PassPhase::quick_look; }
  PassPhase phase() const { return phase_; }

 private:
  PassPhase phase_ = PassPhase::single;
};

}  // namespace quesk::jobs
