#pragma once
// The run options a project is created and run with, and what this edition can run.

#include <optional>

#include "core/result.h"
#include "records/job_options.h"

namespace quesk::jobs {

inline constexpr const char* cloud_options_text = "Cloud options are unavailable in Offline Edition.";
inline constexpr const char* no_clip_text = "Choose at least one clip.";

// Refuses options that need the online service, and runs that ask for no clip.
Status check_run_options(const records::JobOptions& options);

// The options a new project gets: the defaults (without clip descriptions)
// when none were sent, then checked.
Result<records::JobOptions> accept_run_options(std::optional<records::JobOptions> options);

// The options a new project stores: without transcription there is nothing to
// caption, translate or prompt, so those options are cleared.
records::JobOptions options_for_new_project(records::JobOptions options);

}  // namespace quesk::jobs
