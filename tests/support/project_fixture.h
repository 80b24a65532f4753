#pragma once
// The smallest project the store accepts, for tests that plant projects.

#include <string>

#include "core/uuid.h"
#include "records/project.h"

namespace quesk::testing {

// A named project with the options every run has and its engine job's id.
inline records::Project named_project(std::string name) {
  records::Project project;
  project.id = core::Uuid::generate_v4();
  project.name = std::move(name);
  project.options.preset = "podcast";
  project.options.caption_style = "spotlight";
  project.options.pace = "natural";
  project.job.engine_job_id = core::Uuid::generate_v4();
  return project;
}

}  // namespace quesk::testing
