#pragma once
// File-system steps of the settings and the download settings; failures are
// the system's error text.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace quesk::offline_settings::disk {

// Absolute on this system: starts with "/". A NUL byte would cut the path
// short in every system call, so such a text is never a usable path.
bool is_absolute_path(std::string_view text);

// Same folder or file, compared component by component: repeated and
// trailing separators and "." components do not count, letter case does.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Creates the folder with its missing parents; an existing folder is fine.
// The failure is the system's error text.
Status create_folder(const std::filesystem::path& folder);

// Creates an empty file with a fresh random name in the folder and deletes it.
Status check_writable(const std::filesystem::path& folder);

// Replaces a file that only its owner may read through "<target>.partial": a
// leftover partial file is removed and the new one is created with mode 0600
// before any byte is written, synced and moved onto `target`. On failure the
// partial file is removed.
std::error_code write_secret_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quesk::offline_settings::disk
