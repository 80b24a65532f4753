#pragma once
// `quesk track`: following the subjects of a follow request through one clip's recording.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/run.h"

namespace quesk::engine {

// A thread count of 0 is written as 1.
std::vector<std::string> engine_track_args(const std::filesystem::path& spec, const std::filesystem::path& work_dir,
                                           const std::filesystem::path& request, unsigned threads);

struct TrackRun {
  std::filesystem::path spec;
  std::filesystem::path work_dir;
  std::filesystem::path request;
  unsigned threads = 1;
};

// Runs the engine to its end; each "track progress" fraction, as the engine
// wrote it, goes to `on_progress`. The process is handed to `stop` while it runs.
Result<EngineEnd> track_with_engine(const EngineSetup& setup, const TrackRun& run,
                                    const std::function<void(double)>& on_progress, StopRegistration* stop);

}  // namespace quesk::engine
