#pragma once
// `quesk track`: following a subject through one clip.

#include <filesystem>
#include <string>
#include <vector>

namespace quesk::engine {

// A thread count of 0 is written as 1.
std::vector<std::string> engine_track_args(const std::filesystem::path& spec, const std::filesystem::path& work_dir,
                                           const std::filesystem::path& request, unsigned threads);

}  // namespace quesk::engine
