/*
 * Turns the tool and folder paths into the name and value pairs that an engine run gets in its
 * environment.
 */
#include "engine/environment.h"

#include "core/paths.h"
#include "records/engine_environment.h"

namespace quesk::engine {

Environment engine_environment(const ToolPaths& paths) {
  using core::display_path;
  namespace variable = records::engine_variable;
  // jobs_dir travels under the work_dir variable; sources_dir, media_dir, brand_dir and
  // library_dir are not passed on.
  return {
      {variable::ffmpeg, display_path(paths.ffmpeg)},
      {variable::ffprobe, display_path(paths.ffprobe)},
      {variable::models_dir, display_path(paths.models_dir)},
      {variable::work_dir, display_path(paths.jobs_dir)},
      {variable::presets_dir, display_path(paths.presets_dir)},
      {variable::intelligence_host, ""},
      {variable::intelligence_token, ""},
  };
}

}  // namespace quesk::engine
