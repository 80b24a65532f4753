#pragma once
// Changes from the clip editor: one clip's through the engine's `edit`, or
// one change given to every other clip of a project.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/uuid.h"
#include "engine/edit.h"
#include "jobs/jobs.h"
#include "records/project.h"

namespace quesk::editing {

Result<engine::Edited> edit_clip(jobs::JobContext& jobs, const core::Uuid& id, std::uint64_t rank,
                                 const json::Value& change);

// The number of clips that took the change, or with `dry_run` that would.
Result<std::uint64_t> apply_to_project_clips(jobs::JobContext& jobs, const core::Uuid& id, std::uint64_t except_rank,
                                             json::Value change, bool dry_run);

// The clip documents a change to all clips but `except_rank` reaches, in clip order.
std::vector<std::filesystem::path> clips_for_bulk_change(const records::Project& project, std::uint64_t except_rank);

}  // namespace quesk::editing
