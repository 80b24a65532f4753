#pragma once
// The standard-error lines of an engine run: the progress and state events of
// its JSON log lines, and what the user should see of the others.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/failure_text.h"
#include "records/job_state.h"
#include "records/job_summary.h"

namespace quesk::engine {

struct EngineEvent {
  enum class Kind {
    StageStarted,
    StageFinished,
    StageSkipped,
    JobStateChanged,
    QuickLook,
    PreviewReady,
    RenderProgress,
    Exporting,
    ReusedExport,
    TrackProgress,
    StageProgress,
    ModelFallback,
  };

  Kind kind = Kind::QuickLook;
  records::JobState state = records::JobState::queued;  // the stage or the new state
  std::string path;                                     // PreviewReady
  std::uint64_t rank = 0;                               // PreviewReady
  double fraction = 0;                                  // as the engine wrote it, not clamped
  records::ModelFallback fallback;                      // ModelFallback

  friend bool operator==(const EngineEvent&, const EngineEvent&) = default;
};

// The event of one output line, or none when the line is not one.
std::optional<EngineEvent> parse_engine_event(std::string_view line);

// Adds what a user should see of one output line: plain text as it is, an
// engine warning or error with its values, another log line's message alone;
// progress lines and blank lines add nothing.
void forward_engine_log(RecentLines& lines, std::string_view line);

}  // namespace quesk::engine
