#pragma once
// File steps shared by the store's writers (inside this module only), each
// failing with the system's error code.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace quesk::repository::disk {

// Copies a file with its content and its last-modified time, replacing `to`.
std::error_code copy_keeping_time(const std::filesystem::path& from, const std::filesystem::path& to);

// The side file of a JSON file: its extension replaced by "json.partial".
std::filesystem::path partial_path(std::filesystem::path target);

}  // namespace quesk::repository::disk
