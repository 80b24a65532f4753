#pragma once
// Small JSON files put in place whole, so that a reader never sees half of one.

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace quesk::repository {

// Creates the parent folders, writes `bytes` to the side file (the target's
// extension replaced by "json.partial"), syncs it and moves it onto the target.
// The error is the system's message and code, "Permission denied (os error 13)";
// a side file written before a failed move stays until the next write.
Status write_json_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quesk::repository
