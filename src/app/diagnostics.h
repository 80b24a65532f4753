#pragma once
// A small report for the user to send along when something is wrong: the
// program's version, the system, the media tools and counts of projects by
// state. No names, paths or contents of projects.

#include <cstdint>
#include <filesystem>

#include "app/app_state.h"
#include "core/result.h"

namespace quesk::app {

// Writes the report of the moment `at_ms` into the application data folder's
// `diagnostics` and answers the file's path. A report of the same millisecond
// is replaced; older ones stay.
Result<std::filesystem::path> write_diagnostics_report(const AppPaths& paths, std::uint64_t at_ms);

}  // namespace quesk::app
