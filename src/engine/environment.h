#pragma once
// The tool and folder paths every engine run is told about, as the variables
// set on top of the inherited environment.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quesk::engine {

// The tool and folder paths fixed at start-up, copied by every engine run.
struct ToolPaths {
  std::filesystem::path ffmpeg, ffprobe, models_dir, jobs_dir, sources_dir, presets_dir, media_dir, brand_dir,
      library_dir;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The two intelligence variables are always present and empty, so that nothing
// from the user's own environment reaches the engine under those names.
Environment engine_environment(const ToolPaths& paths);

}  // namespace quesk::engine
