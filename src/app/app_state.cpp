/*
 * Gathers the start-up paths into the nested record that the job code takes, with the engine's
 * paths grouped together.
 */
#include "app/app_state.h"

namespace quesk::app {

jobs::JobPaths AppPaths::job_paths() const {
  return jobs::JobPaths{app_data,
                        library_root,
                        {engine_program,
                         {ffmpeg, ffprobe, models_dir, jobs_dir, sources_dir, presets_dir, media_dir, brand_dir,
                          library_dir}}};
}

}  // namespace quesk::app
