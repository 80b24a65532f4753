/*
 * Supplies the fallback values and the starting options, and reads JobOptions from text or from a
 * parsed value through the shared JSON readers.
 */
#include "records/job_options.h"

#include "records/reading.h"

namespace quesk::records {

std::string default_model() { return "large-v3"; }

std::vector<std::string> default_aspect_ratios() { return {"9:16"}; }

std::string default_auto() { return "auto"; }

Result<JobOptions> read_job_options(json::TextReader& reader) { return read_at<JobOptions>(reader); }

Result<JobOptions> job_options_from_value(const json::Value& value) { return json::read_from_value<JobOptions>(value); }

JobOptions default_job_options() {
  // Members not set below keep their initialisers, so the model is "large-v3" and the only shape
  // "9:16".
  JobOptions options;
  options.preset = "podcast";
  options.caption_style = "spotlight";
  options.pace = "natural";
  options.clip_count = 5;
  return options;
}

std::string job_options_problem(const json::Value& value) {
  auto read = job_options_from_value(value);
  return read.ok() ? std::string() : read.error();
}

}  // namespace quesk::records
