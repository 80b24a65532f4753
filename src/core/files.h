#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quesk::core {

// Replaces `target` so that a crash leaves either the old or the new bytes:
// writes "<target>.partial" beside it, syncs it to disk and renames it over
// `target`. On failure the partial file is gone and `target` is untouched.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace quesk::core
