#pragma once
// The one check on a path from outside before anything reads it or a child is
// given it.

#include <cstdint>
#include <string_view>

#include "core/result.h"

namespace quesk::core {

// Why a path from outside may not be handed to a child or opened.
enum class UnfitFile { nul_in_path, missing, not_a_file, unreadable };

// No NUL anywhere (the system would read the path only up to it), a regular
// file once links are followed, that this user can open. A device, pipe or
// socket could hold its reader forever. Answers the file's size.
Outcome<std::uint64_t, UnfitFile> check_input_file(std::string_view path);

}  // namespace quesk::core
