/*
 * Builds the arguments of a `track` run and carries the run out, blocking until the engine ends.
 * The argument list is made apart from the run, which adds JSON logging and passes progress on as
 * it arrives.
 */
#include "engine/track.h"

#include <algorithm>

#include "core/paths.h"

namespace quesk::engine {

std::vector<std::string> engine_track_args(const std::filesystem::path& spec, const std::filesystem::path& work_dir,
                                           const std::filesystem::path& request, unsigned threads) {
  std::vector<std::string> args{"track", core::display_path(spec)};
  push_arg_value(args, "request", core::display_path(request));
  push_arg_value(args, "work-dir", core::display_path(work_dir));
  push_arg_value(args, "threads", std::to_string(std::max(threads, 1u)));
  args.insert(args.end(), {"--exit-with-parent", "--format", "json"});
  return args;
}

Result<EngineEnd> track_with_engine(const EngineSetup& setup, const TrackRun& run,
                                    const std::function<void(double)>& on_progress, StopRegistration* stop) {
  auto args = engine_track_args(run.spec, run.work_dir, run.request, run.threads);
  args.push_back("--log-json");
  return EngineRun(setup, std::move(args))
      .run(
          [&](const EngineEvent& event) {
            // Events of other kinds are dropped here. An empty on_progress is allowed: calling an
            // empty std::function would throw, hence the second test.
            if (event.kind == EngineEvent::Kind::TrackProgress && on_progress) on_progress(event.fraction);
          },
          stop);
}

}  // namespace quesk::engine
