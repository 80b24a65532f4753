#pragma once
// Paths as the program compares and shows them.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace quesk::core {

// A path as text for messages: bytes that are not UTF-8 become U+FFFD.
std::string display_path(const std::filesystem::path& path);
// "No such file or directory (os error 2)".
std::string display_os_error(const std::error_code& error);

// Absolute on this system: starts with "/". A NUL byte would cut the path
// short in every system call, so such a text is never a usable path.
bool is_absolute_path(std::string_view text);

// Compared by whole components after "." and ".." are folded away
// lexically; repeated and trailing separators do not count, letter case does.
// Links are not followed: resolve both sides first where that matters.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// True when `path` is `folder` or lies below it; "/a/bc" is not inside "/a/b",
// and nothing lies inside an empty folder path.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// $HOME when it is absolute, else the user's entry in the password database.
Result<std::filesystem::path> home_folder();

}  // namespace quesk::core
