#pragma once
// The small records a project carries besides its clips and media.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/uuid.h"
#include "records/job_state.h"

namespace quesk::records {

// Why a completed job produced no clip.
enum class EmptyResultReason { no_speech, nothing_on_screen, nothing_scored, untranscribed };

constexpr std::array<std::string_view, 4> enum_names(EmptyResultReason) {
  return {"no_speech", "nothing_on_screen", "nothing_scored", "untranscribed"};
}
constexpr std::string_view enum_type_name(EmptyResultReason) { return "EmptyResultReason"; }

// Account credits held for a job.
struct CreditHold {
  std::uint32_t credits = 0;
  std::uint64_t taken_at_ms = 0;

  friend bool operator==(const CreditHold&, const CreditHold&) = default;

  static const auto& record() {
    static const auto r = json::record<CreditHold>("CreditHold",  //
                                                   json::field("credits", &CreditHold::credits),
                                                   json::field("taken_at_ms", &CreditHold::taken_at_ms));
    return r;
  }
};

// A model the run could not use, and the built-in one that stood in for it.
struct ModelFallback {
  std::string role;      // "speech" or "faces"
  std::string stand_in;  // the engine's name of the built-in model
  std::string reason;    // why the installed model did not load

  friend bool operator==(const ModelFallback&, const ModelFallback&) = default;

  static const auto& record() {
    using M = ModelFallback;
    static const auto r =
        json::record<M>("ModelFallback",  //
                        json::field("role", &M::role), json::field("stand_in", &M::stand_in),
                        json::field("reason", &M::reason));
    return r;
  }
};

// A run that made fewer clips than were asked for, and why: "no_more_moments"
// (the recording held no more) or "clip_limit" (more than one run makes).
struct FewerClips {
  std::uint64_t asked = 0;
  std::string reason;

  friend bool operator==(const FewerClips&, const FewerClips&) = default;

  static const auto& record() {
    static const auto r = json::record<FewerClips>("FewerClips",  //
                                                   json::field("asked", &FewerClips::asked),
                                                   json::field("reason", &FewerClips::reason));
    return r;
  }
};

struct JobSummary {
  core::Uuid engine_job_id;
  JobState state = JobState::queued;
  std::filesystem::path working_directory;
  std::optional<std::string> failure_reason;
  std::optional<EmptyResultReason> nothing_found;
  std::optional<std::uint64_t> started_at_ms;
  std::optional<std::uint64_t> finished_at_ms;
  std::uint64_t processing_ms = 0;
  std::uint64_t source_duration_ms = 0;
  std::optional<double> source_frame_rate;
  std::optional<CreditHold> credit_hold;
  std::optional<double> progress;
  std::optional<std::uint64_t> fetch_started_at_ms;
  std::optional<std::uint64_t> fetch_ms;
  std::optional<std::uint64_t> expected_run_ms;
  // Kept from the run of each stage that chose the model, so a reused stage keeps its word.
  std::vector<ModelFallback> model_fallbacks;
  std::optional<FewerClips> fewer_clips;

  friend bool operator==(const JobSummary&, const JobSummary&) = default;

  static const auto& record() {
    using J = JobSummary;
    static const auto r = json::record<J>(
        "JobSummary",  //
        json::field("engine_job_id", &J::engine_job_id), json::field("state", &J::state),
        json::field("working_directory", &J::working_directory), json::field("failure_reason", &J::failure_reason),
        json::field("nothing_found", &J::nothing_found).trailing(), json::field("started_at_ms", &J::started_at_ms),
        json::field("finished_at_ms", &J::finished_at_ms), json::field("processing_ms", &J::processing_ms),
        json::field("source_duration_ms", &J::source_duration_ms),
        json::field("source_frame_rate", &J::source_frame_rate).trailing(),
        json::field("credit_hold", &J::credit_hold).trailing(), json::field("progress", &J::progress).trailing(),
        json::field("fetch_started_at_ms", &J::fetch_started_at_ms).trailing(),
        json::field("fetch_ms", &J::fetch_ms).trailing(),
        json::field("expected_run_ms", &J::expected_run_ms).trailing(),
        json::field("model_fallbacks", &J::model_fallbacks).or_default(),
        json::field("fewer_clips", &J::fewer_clips).trailing());
    return r;
  }
};

// Where a project stands with the account.
enum class SyncState { local, pending, synced, failed };

constexpr std::array<std::string_view, 4> enum_names(SyncState) { return {"local", "pending", "synced", "failed"}; }
constexpr std::string_view enum_type_name(SyncState) { return "SyncState"; }

struct SyncStatus {
  SyncState state = SyncState::local;
  std::optional<std::uint64_t> last_pushed_at_ms;
  std::optional<std::string> last_error;

  friend bool operator==(const SyncStatus&, const SyncStatus&) = default;

  static const auto& record() {
    static const auto r = json::record<SyncStatus>("SyncStatus",  //
                                                   json::field("state", &SyncStatus::state),
                                                   json::field("last_pushed_at_ms", &SyncStatus::last_pushed_at_ms),
                                                   json::field("last_error", &SyncStatus::last_error));
    return r;
  }
};

// One chapter of a linked video, as its information lists it.
struct Chapter {
  std::string title;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;

  friend bool operator==(const Chapter&, const Chapter&) = default;

  static const auto& record() {
    static const auto r =
        json::record<Chapter>("Chapter",  //
                              json::field("title", &Chapter::title), json::field("start_ms", &Chapter::start_ms),
                              json::field("end_ms", &Chapter::end_ms));
    return r;
  }
};

}  // namespace quesk::records
