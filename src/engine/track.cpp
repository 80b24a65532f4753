#include "engine/track.h"

#include <algorithm>

#include "core/paths.h"
#include "engine/run.h"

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

}  // namespace quesk::engine
