#include "engine/environment.h"

#include "core/paths.h"

namespace quesk::engine {

Environment engine_environment(const ToolPaths& paths) {
  using core::display_path;
  return {
      {"QUESK_TOOLS__FFMPEG", display_path(paths.ffmpeg)},
      {"QUESK_TOOLS__FFPROBE", display_path(paths.ffprobe)},
      {"QUESK_WORKSPACE__MODELS_DIR", display_path(paths.models_dir)},
      {"QUESK_WORKSPACE__WORK_DIR", display_path(paths.jobs_dir)},
      {"QUESK_WORKSPACE__PRESETS_DIR", display_path(paths.presets_dir)},
      {"QUESK_INTELLIGENCE__HOST", ""},
      {"QUESK_INTELLIGENCE__TOKEN", ""},
  };
}

}  // namespace quesk::engine
