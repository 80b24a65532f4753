/*
 * Turns the options a caller sent, or the defaults, into ones a run can start with; accepting ends
 * in a check whose error is the sentence to show.
 */
#include "jobs/run_options.h"

namespace quesk::jobs {

Status check_run_options(const records::JobOptions& options) {
  if (options.describe_clips || options.prompt.has_value() || !options.translate.empty()) {
    return Error{cloud_options_text};
  }
  // A count of 0 still passes beside clip ranges or the length "full".
  if (options.clip_ranges.empty() && options.clip_length != "full" && options.clip_count == 0) {
    return Error{no_clip_text};
  }
  return {};
}

Result<records::JobOptions> accept_run_options(std::optional<records::JobOptions> options) {
  if (!options) {
    options = records::default_job_options();
    // Cleared before the check below, which refuses clip descriptions.
    options->describe_clips = false;
  }
  if (auto checked = check_run_options(*options); !checked) return Error{checked.error()};
  return std::move(*options);
}

records::JobOptions options_for_new_project(records::JobOptions options) {
  if (options.transcribe) return options;
  options.language.reset();
  options.translate.clear();
  options.prompt.reset();
  options.captions = false;
  options.describe_clips = false;
  return options;
}

}  // namespace quesk::jobs
