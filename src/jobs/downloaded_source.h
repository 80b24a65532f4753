#pragma once
// Deleting a video the program downloaded for a project, keeping the project.

#include "core/result.h"
#include "core/uuid.h"
#include "jobs/jobs.h"
#include "records/project.h"

namespace quesk::jobs {

// Removes the project's download folder and marks the source removed; a
// file of the user's own, or one outside that folder, is never touched.
Result<records::Project> remove_downloaded_source(JobContext& context, const core::Uuid& id);

}  // namespace quesk::jobs
