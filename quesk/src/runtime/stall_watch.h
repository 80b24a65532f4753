#pragma once
// Never a silent freeze: a stage that makes no progress for `stall_limit` ends
// the run with a sentence naming it, and while a stage runs the engine says its
// progress again whenever it has been quiet for `heartbeat`, so that a silent
// engine is one that no longer runs.

#include <chrono>

#include "records/job_state.h"

namespace quesk::runtime {

// Long enough for any step of a healthy run on a slow two-core machine (a
// chunk of speech, a frame, a second of video), short of leaving a user waiting
// on a frozen bar. QUESK_STALL_LIMIT_SECONDS shortens it for tests.
inline constexpr std::chrono::seconds stall_limit{600};
inline constexpr std::chrono::seconds heartbeat{30};

// Starts the watch's thread; call once, before the stages.
void start_stall_watch();

// A stage under watch for as long as this lives.
class WatchedStage {
 public:
  explicit WatchedStage(records::JobState stage);
  ~WatchedStage();
  WatchedStage(const WatchedStage&) = delete;
  WatchedStage& operator=(const WatchedStage&) = delete;
};

// The stage running now moved on (Report calls it with every progress line).
void stage_progressed();

}  // namespace quesk::runtime
