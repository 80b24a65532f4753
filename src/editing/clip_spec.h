#pragma once
// Opening a clip in the editor: its spec document read and turned into the
// editable clip document, and the project's own files it names opened to the page.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/json.h"
#include "core/result.h"
#include "core/uuid.h"
#include "records/project.h"

namespace quesk::editing {

// Opens one regular file to the page.
using GrantFile = std::function<Status(const std::filesystem::path&)>;

// The clip editor's document of one clip, built from its spec document,
// which must lie inside the project's own work folder under `jobs`.
Result<json::Value> clip_spec(const std::filesystem::path& projects, const std::filesystem::path& jobs,
                              const core::Uuid& id, std::uint64_t rank, const GrantFile& grant);

// Opens to the page each path the spec names that is one of the project's own
// files (its recording, or a media item's file, proxy or thumbnails) and a
// regular file named without a link; any other existing file is logged and skipped.
void grant_project_files(const records::Project& project, const json::Value& spec, const GrantFile& grant);

}  // namespace quesk::editing
