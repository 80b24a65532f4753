#pragma once
// A follow job: the engine's `track` run for the asked subjects whose
// tracking is not stored yet, its progress sent to the page, and its stop.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "core/uuid.h"
#include "following/follow_jobs.h"
#include "jobs/jobs.h"
#include "records/payloads.h"

namespace quesk::following {

struct FollowContext {
  jobs::JobContext& jobs;
  FollowJobs& follow;
  std::optional<std::filesystem::path> shipped_tracker;  // the copy beside the program
};

// The answer: one tracking key per asked subject, in ask order.
struct Tracks {
  std::vector<std::string> tracks;

  static const auto& record() {
    static const auto r = json::record<Tracks>("Tracks", json::field("tracks", &Tracks::tracks));
    return r;
  }
};

struct FollowProgressEvent {
  double fraction = 0;  // as the engine wrote it
  core::Uuid project;
  std::uint64_t rank = 0;

  static const auto& record() {
    using E = FollowProgressEvent;
    static const auto r = json::record<E>("FollowProgress",  //
                                          json::field("fraction", &E::fraction), json::field("project", &E::project),
                                          json::field<json::UsizeCodec>("rank", &E::rank));
    return r;
  }
};

inline constexpr core::PageEvent<FollowProgressEvent> follow_progress{"follow:progress"};

inline constexpr std::string_view stopped_text = "Stopped.";

Result<Tracks> run_follow_job(FollowContext& context, const core::Uuid& id, std::uint64_t rank,
                              const records::TrackingAsk& ask);

// Half the processors this program may use, at least 1; 2 when the system cannot tell.
unsigned follow_thread_count();

}  // namespace quesk::following
