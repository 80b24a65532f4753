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

// The clip documents inside the project's own work folder, in clip order,
// but the one of `except_rank`: those a change to all clips reaches.
std::vector<std::filesystem::path> own_clip_documents(const records::Project& project,
                                                      const std::filesystem::path& jobs,
                                                      std::optional<std::uint64_t> except_rank = std::nullopt);

}  // namespace quesk::editing
