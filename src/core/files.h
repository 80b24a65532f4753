#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace quesk::core {

// Replaces `target` so that a crash leaves either the old or the new bytes:
// writes "<target>.partial" beside it, syncs it to disk and renames it over
// `target`. On failure the partial file is gone and `target` is untouched.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

Result<std::string> read_file(const std::filesystem::path& path);
// The same, failing with the system's error code alone, for callers that word the failure themselves.
std::error_code read_whole(const std::filesystem::path& path, std::string& bytes);

// The steps of such writes, each failing with the system's error code.
struct WriteOptions {
  bool sync = true;      // to disk before returning
  bool fresh = false;    // the file must not exist yet, so that `mode` is surely its own
  unsigned mode = 0666;  // of a new file, before the umask
};
// Creates or truncates `path` (never through a symbolic link) and writes all of `bytes`.
std::error_code write_whole(const std::filesystem::path& path, std::string_view bytes, WriteOptions options = {});
// Renames `from` onto `to` and makes the rename itself durable.
std::error_code move_into_place(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quesk::core
